// A private header of the engine, by the path the white-box tests use.
#include "engine/line_model.h"

int main() {
  return 0;
}
