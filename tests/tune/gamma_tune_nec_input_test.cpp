// gamma_tune given hostile or mistaken NEC-2 input end to end: base decks
// that NEC-2 reads otherwise than a naive reader would, decks and outputs
// beyond their bounds, and the messages in the user's terms.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/program.h"
#include "support/scratch_dir.h"
#include "tune_program.h"

namespace gamma_match::tune {
namespace {

using gamma_match::testing::ProgramResult;

const std::string NEC_FIXTURES = std::string(TUNE_FIXTURES) + "/nec";
const std::string YAGI = NEC_FIXTURES + "/yagi28.nec";

const std::vector<std::string> YAGI_GEOMETRY = {
    "--frequency",    "28",    "--line",    "50", "--element-diameter", "0.5",
    "--rod-diameter", "0.375", "--spacing", "4"};

// The Yagi with its driver first: the driver's segments are 1 to 143.
const std::string DRIVER_FIRST =
    "CE\nGW 2 143 0 -95.35 0 0 95.35 0 0.25\nGW 1 159 -50.58 -105.95 0 -50.58 105.95 0 0.25\n"
    "GS 0 0 0.0254\nGE 0\nEX 0 2 72 0 1 0\n";

// The 20 m dipole: one bare-element run of the NEC-2 program.
const std::vector<std::string> DIPOLE = {
    "--frequency",    "14.2",  "--line",    "50", "--element-diameter", "1",
    "--rod-diameter", "0.375", "--spacing", "6",  "--element-length",   "384.43"};

struct Row {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string err;  // the whole of standard error
};

class NecInput : public gamma_match::testing::ScratchDir {
 protected:
  std::vector<std::string> base(const std::string& deck) const {
    return joined(YAGI_GEOMETRY, {"--nec-base", deck, "--driven-tag", "2"});
  }
  std::string deck(const std::string& name, const std::string& cards) const {
    return file(name, cards);
  }
  std::string stand_in(const std::string& name, const std::string& body) const {
    const std::string at = file(name, "#!/bin/sh\n" + body + "\n");
    ::chmod(at.c_str(), 0700);
    return at;
  }
  void expect_rows(const std::vector<Row>& rows) const {
    for (const Row& r : rows) {
      SCOPED_TRACE(r.name);
      const ProgramResult result = run_tune(r.args);
      EXPECT_EQ(result.exit_status, r.status);
      EXPECT_EQ(result.err, r.err);
      if (r.status != 0) {
        EXPECT_EQ(result.out, "");
      }
    }
  }
};

TEST_F(NecInput, BaseDecksReadAsNec2ReadsThem) {
  const std::string driver_first =
      deck("driver-first.nec", DRIVER_FIRST + "LD 0 0 72 72 1000 0 0\nFR 0 1 0 0 28 0\nEN\n");
  const std::string every_segment =
      deck("every.nec", DRIVER_FIRST + "LD 0 0 0 0 1e6\nFR 0 1 0 0 28 0\nEN\n");
  std::string text = read_all(YAGI);
  // The Yagi with one text of it replaced, as the file `name`.
  const auto edited = [&](const char* name, const std::string& from, const std::string& to) {
    std::string changed = text;
    changed.replace(changed.find(from), from.size(), to);
    return deck(name, changed);
  };
  std::string cr_only = text;
  for (char& c : cr_only) c = c == '\n' ? '\r' : c;
  const std::string huge_tag =
      deck("tag.nec", std::string(text).replace(text.find("GW 1 159"), 8, "GW 1e308 159"));
  const std::vector<Row> rows = {
      {"a load by number on the driver's feed segment", base(driver_first), 2,
       "gamma_tune: " + driver_first +
           ": base deck, line 7 (LD): segments 72 to 72 include the driven wire's (1 to 143), "
           "which cannot keep a load once it carries the gamma\n"},
      {"a load on every segment", base(every_segment), 2,
       "gamma_tune: " + every_segment +
           ": base deck, line 7 (LD): a load on every segment (tag 0, segment 0) falls on the "
           "driven wire too, which cannot keep it once it carries the gamma: load the other wires "
           "by their tags\n"},
      {"a tag beyond any integer", base(huge_tag), 2,
       "gamma_tune: " + huge_tag +
           ": base deck, line 3 (GW): the tag 1e308 is not a whole number from 0 to 99999\n"},
      {"a load on a tag no wire has",
       base(edited("no-tag.nec", "GE 0\n", "GE 0\nLD 0 7 1 1 1000\n")), 2,
       "gamma_tune: " + path("no-tag.nec") +
           ": base deck, line 7 (LD): no wire of the deck has "
           "the tag 7\n"},
      {"a load past its tag's segments",
       base(edited("past.nec", "GE 0\n", "GE 0\nLD 0 1 200 200 1000\n")), 2,
       "gamma_tune: " + path("past.nec") +
           ": base deck, line 7 (LD): segments 200 to 200 are not segments of tag 1, which has "
           "159\n"},
      {"a wire of no length",
       base(edited("no-length.nec", "-50.58 -105.95 0 -50.58 105.95 0", "1 2 3 1 2 3")), 2,
       "gamma_tune: " + path("no-length.nec") +
           ": base deck, line 3 (GW): the wire has no length: its two ends are one point\n"},
      {"a radius of 1e300", base(edited("thick.nec", "105.95 0 0.25", "105.95 0 1e300")), 2,
       "gamma_tune: " + path("thick.nec") +
           ": base deck, line 3 (GW): the radius 1e+300 is not below the wire's length, 211.9 in "
           "the deck's units: NEC-2's thin-wire model takes wires far thinner than long\n"},
      {"a scale of 1e300", base(edited("scale.nec", "GS 0 0 0.0254", "GS 0 0 1e300")), 2,
       "gamma_tune: " + path("scale.nec") +
           ": base deck, line 5 (GS): the scale 1e+300 puts the wire of line 3 beyond 100 km of "
           "the "
           "origin, farther than NEC-2 is given here\n"},
      {"a folder", base(dir()), 2,
       "gamma_tune: " + dir() + " is a folder: --nec-base names a NEC-2 deck file\n"},
      {"an endless line", base("/dev/zero"), 2,
       "gamma_tune: /dev/zero: base deck, line 1 is longer than 4096 bytes: not a NEC-2 deck\n"},
  };
  expect_rows(rows);

  // Lines ended by a lone carriage return read as the antenna files' do.
  const ProgramResult cr = run_tune(base(deck("cr-only.nec", cr_only)));
  EXPECT_EQ(cr.exit_status, 0) << cr.err;
  EXPECT_NE(cr.out.find("Bare element at 28 MHz (ohms)        30.06 -24.95j\n"), std::string::npos)
      << cr.out;
}

// More segments than the bound are refused before any run: the stand-in
// would leave a file behind if it ran.
TEST_F(NecInput, TooManySegmentsAreRefusedBeforeAnyRun) {
  const std::string ran = path("ran");
  const std::string program = stand_in("records", "touch '" + ran + "'\nexit 1");
  const auto thin = [&](const char* length, std::vector<std::string> more) {
    return joined(
        {"--frequency", "14.2", "--line", "50", "--element-diameter", "0.01", "--rod-diameter",
         "0.01", "--spacing", "3", "--element-length", length, "--nec2c", program},
        more);
  };
  const std::string limit =
      " segments, more than the 5000 that NEC-2 is given here: use a wider spacing, a thicker "
      "element or a base deck of fewer segments\n";
  const std::vector<Row> rows = {
      {"a long thin element", thin("20000", {}), 2,
       "gamma_tune: a NEC-2 deck of this run would hold up to 30005" + limit},
      // The bare element's 3001 segments fit; the refinement's finest
      // variant, with its longest rod, would not.
      {"a refinement's finest deck", thin("3000", {"--nec-refine"}), 2,
       "gamma_tune: a NEC-2 deck of this run would hold up to 6005" + limit},
  };
  expect_rows(rows);
  EXPECT_FALSE(std::filesystem::exists(ran));
}

// What the NEC-2 program gives back is read within its bounds, and what a
// message quotes of it is cut and shows control bytes as \xNN.
TEST_F(NecInput, TheProgramsOutputIsReadWithinBoundsAndQuotedVisibly) {
  const std::string writes = "out=${2#-o}\n";
  auto with = [&](const char* name, const std::string& body) {
    return joined(DIPOLE, {"--nec2c", stand_in(name, writes + body)});
  };
  const std::string long_line(200, 'x');
  const std::vector<Row> rows = {
      {"an output past its bound",
       with("floods", "head -c 17000000 /dev/zero | tr '\\0' '\\n' > \"$out\""), 3,
       "gamma_tune: nec2c's output is larger than 16 MiB, more than gamma_tune reads: NEC-2 gives "
       "far less for any deck written here; check the program named with --nec2c\n"},
      // Every file the program writes stops at the bound, its standard
      // output too.
      {"messages past the bound", with("floods-messages", "head -c 20000000 /dev/zero"), 3,
       "gamma_tune: nec2c's output is larger than 16 MiB, more than gamma_tune reads: NEC-2 gives "
       "far less for any deck written here; check the program named with --nec2c\n"},
      {"a failure with a flood of messages",
       with("chatters", "head -c 5000000 /dev/zero | tr '\\0' 'x'\nexit 3"), 3,
       "gamma_tune: nec2c failed with exit status 3: " + std::string(160, 'x') +
           "...; run it on the deck by hand to see why\n"},
      {"a message that retitles and clears the terminal",
       with("escapes", "printf '\\033]0;owned\\007\\033[2J\\n'\nexit 3"), 3,
       "gamma_tune: nec2c failed with exit status 3: \\x1b]0;owned\\x07\\x1b[2J; run it on "
       "the deck by hand to see why\n"},
      {"an error block with control bytes",
       with("stops", "printf 'CARD ERROR\\n\\033[2J' > \"$out\""), 3,
       "gamma_tune: nec2c stopped with an error: CARD ERROR / \\x1b[2J; check the deck (write it "
       "with --nec-deck FILE and open it in a NEC-2 viewer)\n"},
      {"an error block of long lines",
       with("long-error", "printf '" + long_line + "\\n' > \"$out\""), 3,
       "gamma_tune: nec2c stopped with an error: " + std::string(160, 'x') +
           "...; check the deck (write it with --nec-deck FILE and open it in a NEC-2 viewer)\n"},
      {"a line longer than nec2c writes",
       with("one-line", "head -c 5000 /dev/zero | tr '\\0' 'x' > \"$out\""), 3,
       "gamma_tune: nec2c's output has a line longer than 4096 bytes (line 1), which nec2c never "
       "writes; check the program named with --nec2c\n"},
  };
  expect_rows(rows);
}

// A program whose answers are not the deck's is caught: frequencies other
// than the deck's are refused, an average gain test NEC-2 gives only for a
// model it solved badly makes the solution none. Each stand-in is nec2c with its
// output changed.
TEST_F(NecInput, AnswersThatAreNotTheDecksAreCaught) {
  const auto changed = [&](const char* name, const std::string& edit) {
    return stand_in(name, "out=${2#-o}\nnec2c \"$@\" || exit $?\n" + edit +
                              " \"$out\" > \"$out.new\" && mv \"$out.new\" \"$out\"");
  };
  const std::string halves = changed(
      "halves",
      "awk '/FREQUENCY :/ { for (i = 1; i <= NF; i++) if ($i ~ /E[+-]/) $i = sprintf(\"%.4E\", "
      "$i / 2) } {print}'");
  // The third frequency of a sweep answered as the second.
  const std::string repeats =
      changed("repeats",
              "awk '/FREQUENCY :/ && ++n == 3 { for (i = 1; i <= NF; i++) if ($i ~ /E[+-]/) $i = "
              "sprintf(\"%.4E\", $i - 0.1) } {print}'");
  const std::string huge =
      changed("huge",
              "awk 'n>1 {n--; print; next} n==1 && NF>=10 {$7=\"1.0000E+300\"; $8=\"0.0000E+00\"; "
              "n=0} /ANTENNA INPUT PARAMETERS/ {n=3} {print}'");
  const std::string agt =
      changed("agt", "sed 's/AVERAGE POWER GAIN: *[-0-9.E+]*/AVERAGE POWER GAIN: 1.4500E+01/'");
  const std::string check = " which NEC-2 never does; check the program named with --nec2c\n";
  const std::vector<Row> rows = {
      {"every frequency halved", joined(DIPOLE, {"--nec-verify", "--nec2c", halves}), 3,
       "gamma_tune: nec2c's output gives 7.1 MHz where the deck asks for 14.2 MHz," + check},
      {"a sweep's frequencies halved",
       joined(DIPOLE, {"--sweep", "14:14.4:0.1", "--nec-verify", "--nec2c", halves}), 3,
       "gamma_tune: nec2c's output gives 7.1 MHz where the deck asks for 14.2 MHz," + check},
      {"a sweep's frequency answered twice",
       joined(DIPOLE, {"--sweep", "14:14.4:0.1", "--nec2c", repeats}), 3,
       "gamma_tune: nec2c's output holds no answer at 14.2 MHz, which the deck asks for; check "
       "the program named with --nec2c\n"},
      {"a resistance beyond any antenna's", joined(DIPOLE, {"--nec2c", huge}), 3,
       "gamma_tune: nec2c's output gives the input impedance 1e+300 +0j ohms at 14.2 MHz, beyond "
       "what NEC-2 solves with meaning (at most 1e+12 ohms): check the deck (write it with "
       "--nec-deck FILE) and the program named with --nec2c\n"},
  };
  expect_rows(rows);

  // An average gain test that far from 1 is no solution with either
  // kernel: none of its figures is reported.
  const ProgramResult implausible = run_tune(joined(DIPOLE, {"--nec-verify", "--nec2c", agt}));
  EXPECT_EQ(implausible.exit_status, 2);
  EXPECT_EQ(implausible.err,
            "gamma_tune: NEC-2 gives no sound solution of this deck: its extended kernel gives an "
            "average gain test outside 0.8 to 1.25, its plain kernel an average gain test outside "
            "0.8 to 1.25; try another spacing, a thinner rod or fewer segments in the base deck\n");
  EXPECT_EQ(implausible.out.find("NEC-2 check of the match as built"), std::string::npos);
  // The omega's rod section (the gamma's wires, no capacitor) solved so:
  // no capacitors come of it.
  const std::string section_agt =
      stand_in("section-agt",
               "in=${1#-i}\nout=${2#-o}\nnec2c \"$@\" || exit $?\n"
               "[ \"$(grep -c '^GW' \"$in\")\" -gt 1 ] && ! grep -q '^NT' \"$in\" || exit 0\n"
               "sed 's/AVERAGE POWER GAIN: *[-0-9.E+]*/AVERAGE POWER GAIN: 1.4500E+01/' "
               "\"$out\" > \"$out.new\" && mv \"$out.new\" \"$out\"");
  const ProgramResult omega = run_tune(
      joined(DIPOLE, {"--omega", "--rod-length", "40", "--nec-refine", "--nec2c", section_agt}));
  EXPECT_EQ(omega.exit_status, 2);
  EXPECT_EQ(omega.err,
            "gamma_tune: NEC-2 gives no sound solution of the omega's rod section: an average "
            "gain test outside 0.8 to 1.25; try another spacing or a thinner rod\n");
  EXPECT_EQ(omega.out.find("NEC-2 omega refinement"), std::string::npos) << omega.out;
  // nec2c itself: no warning.
  const ProgramResult plausible = run_tune(joined(DIPOLE, {"--nec-verify"}));
  EXPECT_EQ(plausible.exit_status, 0);
  EXPECT_EQ(plausible.err, "");
}

// A refinement whose own verification contradicts it is no answer: the
// report shows what the search reached, marked so, and the run ends with
// status 2 and the miss (each miss is a row of RefinementCheck's table).
// The stand-in is nec2c itself, except that every run with the capacitor
// comes back far off the line, so that the search never settles.
TEST_F(NecInput, ARefinementItsCheckContradictsIsNoAnswer) {
  const std::string program =
      stand_in("misleads",
               "in=${1#-i}\nout=${2#-o}\nnec2c \"$@\" || exit $?\n"
               "grep -q '^LD 0 ' \"$in\" || exit 0\n"
               "awk 'n>1 {n--; print; next} n==1 && NF>=10 {$7=\"1.8960E+01\"; "
               "$8=\"8.2070E+01\"; n=0} /ANTENNA INPUT PARAMETERS/ {n=3} {print}' \"$out\" > "
               "\"$out.new\" && mv \"$out.new\" \"$out\"");
  const ProgramResult json =
      run_tune(joined(DIPOLE, {"--nec-refine", "--nec2c", program, "--json"}));
  EXPECT_EQ(json.exit_status, 2);
  const nlohmann::json refine = nlohmann::json::parse(json.out)["nec"]["refine"];
  EXPECT_EQ(refine["verified"], false);
  ASSERT_TRUE(refine["miss"].is_string());
  const std::string miss = refine["miss"];
  EXPECT_NE(miss.find(": no answer; "), std::string::npos) << miss;
  EXPECT_EQ(json.err, "gamma_tune: " + miss + "\n");
  const nlohmann::json cut = nlohmann::json::parse(json.out)["build_to_cut"];
  EXPECT_EQ(cut["from"], "no_answer") << cut.dump();
  EXPECT_TRUE(cut["nec"].is_null());

  const ProgramResult text = run_tune(joined(DIPOLE, {"--nec-refine", "--nec2c", program}));
  EXPECT_EQ(text.exit_status, 2);
  EXPECT_EQ(text.err, json.err);
  EXPECT_NE(text.out.find("nec2c runs, no answer: its own check misses\n  " + miss + "\n"),
            std::string::npos)
      << text.out;
  // The report opens with no build to cut, not with NEC-2's figures.
  EXPECT_NE(text.out.find("S = 6 in\n\nNo build to cut from NEC-2: its refinement's own check "
                          "misses (see below)\n  The model's design (rod length 48.54 in, "
                          "capacitor 79.45 pF) is a starting\n  point, to tune by the SWR:"),
            std::string::npos)
      << text.out;

  // The real nec2c's refinement verifies: status 0, and the JSON says so.
  const ProgramResult holds = run_tune(joined(DIPOLE, {"--nec-refine", "--json"}));
  EXPECT_EQ(holds.exit_status, 0) << holds.err;
  const nlohmann::json verified = nlohmann::json::parse(holds.out)["nec"]["refine"];
  EXPECT_EQ(verified["verified"], true);
  EXPECT_TRUE(verified["miss"].is_null());
}

// A refinement of any kind of match that misses ends the run with status 2
// and the miss, as text and as JSON. The stand-in is nec2c itself on a deck
// whose every series capacitor is three times what the deck was given, so
// that NEC-2's check of each answer contradicts it.
TEST_F(NecInput, EveryKindOfRefinementThatMissesEndsWithStatusTwo) {
  const std::string program =
      stand_in("triples",
               "in=${1#-i}\n"
               "awk '/^LD 0 /{ $NF = sprintf(\"%.6e\", $NF*3) } {print}' \"$in\" > \"$in.x\" "
               "&& mv \"$in.x\" \"$in\" || exit 1\n"
               "exec /usr/bin/nec2c \"$@\"");
  struct Kind {
    const char* name;
    std::vector<std::string> args;
    std::vector<const char*> miss;  // where the JSON holds the miss
  };
  const Kind kinds[] = {
      {"gamma", DIPOLE, {"nec", "refine", "miss"}},
      {"omega",
       joined(DIPOLE, {"--omega", "--rod-length", "40"}),
       {"nec", "omega", "refine", "miss"}},
      {"T match", joined(DIPOLE, {"--t-match"}), {"nec", "refine", "miss"}},
      {"tower",
       {"--frequency", "3.8", "--line", "50", "--element-diameter", "12", "--rod-diameter", "0.5",
        "--spacing", "12", "--tower-height", "720", "--radials", "4", "--radial-length", "600"},
       {"tower", "nec_refine", "miss"}},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    const std::vector<std::string> args = joined(k.args, {"--nec-refine", "--nec2c", program});
    const ProgramResult json = run_tune(joined(args, {"--json"}));
    EXPECT_EQ(json.exit_status, 2);
    nlohmann::json miss = nlohmann::json::parse(json.out);
    for (const char* key : k.miss) miss = miss[key];
    ASSERT_TRUE(miss.is_string()) << miss;
    EXPECT_NE(miss.get<std::string>().find(": no answer; "), std::string::npos) << miss;
    EXPECT_EQ(json.err, "gamma_tune: " + miss.get<std::string>() + "\n");

    const ProgramResult text = run_tune(args);
    EXPECT_EQ(text.exit_status, 2);
    EXPECT_EQ(text.err, json.err);
    EXPECT_NE(text.out.find("no answer: its own check misses\n  " + miss.get<std::string>() + "\n"),
              std::string::npos)
        << text.out;
  }
}

// The messages of a mistaken --nec2c or a full temporary folder say what
// happened, with the names as they are.
TEST_F(NecInput, MessagesSayWhatHappened) {
  const std::string not_executable = file("not-executable", "#!/bin/sh\n");
  const std::string odd_name = path("nec2c\x1b[2J");
  const std::vector<Row> rows = {
      {"a file that is not executable", joined(DIPOLE, {"--nec2c", not_executable}), 3,
       "gamma_tune: " + not_executable +
           " is not executable: make it so (chmod +x) or name nec2c with --nec2c PROGRAM\n"},
      {"a folder", joined(DIPOLE, {"--nec2c", dir()}), 3,
       "gamma_tune: " + dir() +
           " is a folder, not a program: name nec2c itself with --nec2c PROGRAM\n"},
      {"a missing program with control bytes in its name", joined(DIPOLE, {"--nec2c", odd_name}), 3,
       "gamma_tune: " + dir() +
           "/nec2c\\x1b[2J was not found: install nec2c (Debian: apt install nec2c) or name the "
           "program with --nec2c PROGRAM\n"},
  };
  expect_rows(rows);

  // A reading beyond single precision is named by its file and line, not
  // by the function it would have failed in.
  const std::string readings = file("readings.csv", "MHz,R,X\n14.0,1e50,0\n14.2,30,5\n14.4,31,6\n");
  const Row reading = {
      "a reading beyond single precision",
      {"--frequency", "14.2", "--line", "50", "--element-diameter", "0.5", "--rod-diameter", "0.25",
       "--spacing", "3", "--rod-length", "30", "--capacitance", "150", "--measured-file", readings,
       "--sweep", "14:14.4:0.2"},
      2,
      "gamma_tune: " + readings +
          ": line 2: the resistance 1e50 ohms is beyond the design's single "
          "precision (at most 3.4028235e+38)\n"};
  expect_rows({reading});

  // A temporary folder that takes no more (here a file-size limit of
  // nothing) is named, not the deck.
  gamma_match::testing::RunOptions options;
  options.program = "/bin/sh";
  options.args = joined({"-c", "ulimit -f 0; exec '" GAMMA_TUNE_BINARY "' \"$@\"", "sh"}, DIPOLE);
  options.env = {{"TMPDIR", dir()}};
  const ProgramResult full =
      gamma_match::testing::run_program("", gamma_match::testing::InputMode::File, options);
  EXPECT_EQ(full.exit_status, 3);
  EXPECT_EQ(full.err, "gamma_tune: cannot write NEC-2's deck in the temporary folder " + dir() +
                          ": File too large; make room there or set TMPDIR to another folder\n");
}

// nec2c runs inside a folder of its own: TMPDIR is taken by its whole path
// however it is given, and one that cannot hold that folder is named
// before any run (the stand-in would leave a file behind if it ran).
TEST_F(NecInput, TheTemporaryFolderIsTakenByItsWholePath) {
  std::filesystem::create_directory(path("t"));
  const std::string ran = path("ran");
  const std::string records = stand_in("records", "touch '" + ran + "'\nexit 1");
  const auto in_folder = [&](const std::string& tmpdir, std::vector<std::string> more) {
    gamma_match::testing::RunOptions options;
    options.program = "/bin/sh";
    options.args = joined({"-c", "cd '" + dir() + "' && exec '" GAMMA_TUNE_BINARY "' \"$@\"", "sh"},
                          joined(DIPOLE, more));
    options.env = {{"TMPDIR", tmpdir}};
    return gamma_match::testing::run_program("", gamma_match::testing::InputMode::File, options);
  };
  for (const char* relative : {"t", ".", "t/"}) {
    SCOPED_TRACE(relative);
    const ProgramResult result = in_folder(relative, {"--nec-verify"});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_NE(result.out.find("NEC-2 check of the match as built"), std::string::npos)
        << result.out;
    EXPECT_TRUE(std::filesystem::is_empty(path("t")));
  }
  const std::string plain = file("plain", "");
  const std::vector<Row> rows = {
      {"a folder that is not there",
       {"missing"},
       3,
       "gamma_tune: the temporary folder " + dir() +
           "/missing (TMPDIR missing) cannot be used: No such file or directory; set TMPDIR to "
           "a writable folder\n"},
      {"a file",
       {plain},
       3,
       "gamma_tune: the temporary folder " + plain + " (TMPDIR " + plain +
           ") is not a folder; set TMPDIR to a writable folder\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const ProgramResult result = in_folder(r.args[0], {"--nec2c", records});
    EXPECT_EQ(result.exit_status, r.status);
    EXPECT_EQ(result.err, r.err);
    EXPECT_EQ(result.out, "");
  }
  EXPECT_FALSE(std::filesystem::exists(ran));
}

}  // namespace
}  // namespace gamma_match::tune
