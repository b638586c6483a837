// A private header of the engine, by the name its own sources use.
#include "line_model.h"

int main() {
  return 0;
}
