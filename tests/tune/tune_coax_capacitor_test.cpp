// The coaxial gamma capacitor for the worked design at 1500 W: the length
// of rod inside the tube, the field at the rod and the breakdown margin,
// against figures worked by hand from C = 2 pi e0 er L / ln(b / a).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gamma_match/tune/analysis/tune_report.h"
#include "gamma_match/tune/model/coax_capacitor.h"

namespace gamma_match::tune {
namespace {

// The worked design as gamma_tune reports it at 1500 W: the capacitor and
// the peak voltage across it come from the as-built figures.
AsBuilt worked_design_at_1500_w() {
  // The as-built figures read these; the geometry comes with the design.
  AnalysisRequest o;
  o.frequency_mhz = 14.2;
  o.impedance = Impedance(25.0, -10.0);
  o.line_impedance = 50.0;
  o.power_w = 1500.0;
  const EngineDesign design = run_engine_design({14.2f, 25.0f, -10.0f, 50.0f, 0.5f, 0.25f, 3.0f});
  return build_tune_report(o, design, nullptr).as_built;
}

struct WorkedCase {
  const char* material;  // a named dielectric, or nullptr for er = 4 with no known strength
  double tube_bore_in, rod_diameter_in;
  double length_in, pf_per_in, field_kv_per_mm;
  double margin;  // NaN when unknown
  bool warning;
};

constexpr double UNKNOWN = std::numeric_limits<double>::quiet_NaN();

// Worked by hand with e0 = 8.8541878128e-12 F/m, 1 in = 0.0254 m, and the
// design's 158.220688 pF carrying 548.7116 V peak.
const WorkedCase WORKED[] = {
    {"ptfe", 0.3125, 0.25, 11.897782, 13.298335, 0.774490, 25.4361, false},
    {"air", 0.3125, 0.25, 24.970613, 6.336276, 0.774490, 3.8735, false},
    {"air", 0.29, 0.25, 16.608763, 9.526338, 1.164416, 2.5764, false},
    {"air", 0.28, 0.25, 12.681911, 12.476092, 1.524967, 1.9673, true},
    {"air", 0.26, 0.25, 4.388947, 36.049806, 4.406410, 0.6808, true},
    {"polyethylene", 0.375, 0.25, 20.177712, 7.841359, 0.426233, 44.5766, false},
    {"ptfe", 0.5, 0.375, 15.338909, 10.314990, 0.400494, 49.1892, false},  // a rod of its own
    {nullptr, 0.3125, 0.25, 6.246335, 25.330162, 0.774490, UNKNOWN, false},
};

TEST(CoaxCapacitorWorkedDesign, LengthFieldAndMarginAt1500W) {
  const AsBuilt as_built = worked_design_at_1500_w();
  EXPECT_NEAR(as_built.built.capacitance_pf, 158.22, 0.005);
  EXPECT_NEAR(as_built.capacitor_voltage_peak_v, 548.71, 0.01);
  for (const WorkedCase& c : WORKED) {
    SCOPED_TRACE(testing::Message() << (c.material ? c.material : "er 4") << " in "
                                    << c.tube_bore_in << " around " << c.rod_diameter_in);
    const DielectricMaterial material =
        c.material ? dielectric_named(c.material).value() : custom_dielectric(4.0);
    const CoaxCapacitor cap =
        design_coax_capacitor({as_built.built.capacitance_pf, c.tube_bore_in, c.rod_diameter_in,
                               material, as_built.capacitor_voltage_peak_v});
    ASSERT_TRUE(cap.ok()) << cap.error;
    EXPECT_NEAR(cap.length_in, c.length_in, 1e-6 * c.length_in);
    EXPECT_NEAR(cap.pf_per_in, c.pf_per_in, 1e-6 * c.pf_per_in);
    EXPECT_NEAR(cap.length_in * cap.pf_per_in, as_built.built.capacitance_pf, 1e-9);
    EXPECT_NEAR(cap.peak_field_kv_per_mm, c.field_kv_per_mm, 1e-6);
    if (std::isnan(c.margin)) {
      EXPECT_FALSE(cap.margin.has_value());
      EXPECT_FALSE(cap.breakdown_kv_per_mm.has_value());
    } else {
      ASSERT_TRUE(cap.margin.has_value());
      EXPECT_NEAR(*cap.margin, c.margin, 1e-4);
    }
    EXPECT_EQ(cap.margin_warning, c.warning);
  }
}

TEST(CoaxCapacitorWorkedDesign, NoVoltageNoFieldNoWarning) {
  const CoaxCapacitor cap =
      design_coax_capacitor({158.22, 0.26, 0.25, dielectric_named("air").value(), 0.0});
  ASSERT_TRUE(cap.ok());
  EXPECT_EQ(cap.peak_field_kv_per_mm, 0.0);
  EXPECT_EQ(cap.margin, std::numeric_limits<double>::infinity());
  EXPECT_FALSE(cap.margin_warning);
}

TEST(CoaxCapacitorRefused, GeometryAndValues) {
  constexpr double INF = std::numeric_limits<double>::infinity();
  const DielectricMaterial ptfe = dielectric_named("ptfe").value();
  struct Case {
    CoaxCapacitorBuild build;
    const char* error;
  };
  const Case cases[] = {
      {{158.22, 0.25, 0.25, ptfe, 500.0},
       "the capacitor tube's inside diameter must be larger than the rod inside it"},
      {{158.22, 0.2, 0.25, ptfe, 500.0},
       "the capacitor tube's inside diameter must be larger than the rod inside it"},
      {{158.22, 0.3, 0.0, ptfe, 500.0}, "the capacitor's rod diameter must be above 0"},
      {{158.22, 0.3, -0.25, ptfe, 500.0}, "the capacitor's rod diameter must be above 0"},
      {{158.22, 0.0, 0.25, ptfe, 500.0}, "the capacitor tube's inside diameter must be above 0"},
      {{158.22, INF, 0.25, ptfe, 500.0}, "the capacitor tube's inside diameter must be above 0"},
      {{0.0, 0.3, 0.25, ptfe, 500.0}, "the capacitance must be above 0 pF"},
      {{UNKNOWN, 0.3, 0.25, ptfe, 500.0}, "the capacitance must be above 0 pF"},
      {{158.22, 0.3, 0.25, custom_dielectric(0.5), 500.0},
       "the dielectric's permittivity must be at least 1"},
      {{158.22, 0.3, 0.25, custom_dielectric(UNKNOWN), 500.0},
       "the dielectric's permittivity must be at least 1"},
      {{158.22, 0.3, 0.25, ptfe, -1.0},
       "the capacitor's peak voltage is not a finite voltage of 0 or more"},
      {{158.22, 0.3, 0.25, ptfe, UNKNOWN},
       "the capacitor's peak voltage is not a finite voltage of 0 or more"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(design_coax_capacitor(c.build).error, c.error);
  }
}

TEST(DielectricTable, NamedMaterialsAndCustom) {
  EXPECT_EQ(dielectric_materials().size(), 3u);
  EXPECT_EQ(dielectric_named("ptfe")->permittivity, 2.1);
  EXPECT_EQ(dielectric_named("polyethylene")->breakdown_kv_per_mm, 19.0);
  EXPECT_EQ(dielectric_named("air")->breakdown_kv_per_mm, 3.0);
  EXPECT_FALSE(dielectric_named("PTFE").has_value());
  EXPECT_FALSE(dielectric_named("teflon").has_value());
  EXPECT_FALSE(custom_dielectric(3.0).breakdown_kv_per_mm.has_value());
}

}  // namespace
}  // namespace gamma_match::tune
