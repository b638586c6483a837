// A public header of the console, a library the engine does not bring.
#include <gamma_match/console/settings.h>

int main() {
  return 0;
}
