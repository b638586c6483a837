// Prints the free-space wavelength in inches at 14.2 MHz, to the nine
// significant digits that tell every single-precision value apart.
#include <gamma_match/engine/gamma_engine.h>

#include <cstdio>

int main() {
  const gamma_match::engine::WaveQuantities wave =
      gamma_match::engine::compute_wave_quantities(14.2f);
  std::printf("%.9g\n", static_cast<double>(wave.wavelength_in));
  return 0;
}
