// Frequency in hertz and free-space wavelength of one design.

#include <gamma_match/engine/gamma_engine.h>

#include "precision.h"

namespace gamma_match::engine {

WaveQuantities compute_wave_quantities(float frequency_mhz) {
  const double f = frequency_mhz;
  WaveQuantities wave;
  wave.f_hz = store(f * 1000000);
  wave.speed_of_light = SPEED_OF_LIGHT;
  wave.pi = PI_SINGLE;
  // f = 0 divides by zero: infinite wavelengths, which flow on until the
  // scan's first tangent rejects the undefined angle.
  wave.wavelength_m = store(wide(wave.speed_of_light) / wide(wave.f_hz));
  wave.wavelength_in = store(wide(wave.wavelength_m) * 100 / wide(CM_PER_INCH));
  return wave;
}

}  // namespace gamma_match::engine
