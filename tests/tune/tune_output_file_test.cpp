// The files gamma_tune writes: a failed write leaves the old file whole and
// nothing beside it, and a run that names one file twice, or its input as an
// output, is refused before anything is written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "gamma_match/tune/cli/output_file.h"
#include "support/program.h"
#include "support/scratch_dir.h"

namespace gamma_match::tune {
namespace {

using gamma_match::testing::ProgramResult;
using gamma_match::testing::RunOptions;

const std::string FIXTURES = TUNE_FIXTURES;
const std::string OLD = "frequency,old contents\n14.2,kept\n";

const std::string DESIGN =
    "--frequency 14.2 --resistance 25 --reactance -10 --line 50 --element-diameter 0.5 "
    "--rod-diameter 0.25 --spacing 3";
const std::string SWEEP = " --sweep 14:14.4:0.1 ";

// gamma_tune with the worked design, run by the shell from
// folder so that relative names and the shell's limits apply.
ProgramResult run_tune_in(const std::string& folder, const std::string& setup,
                          const std::string& more) {
  RunOptions options;
  options.program = "/bin/sh";
  options.args = {"-c", "cd '" + folder + "' && " + setup + " exec '" GAMMA_TUNE_BINARY "' " +
                            DESIGN + " " + more};
  return gamma_match::testing::run_program("", gamma_match::testing::InputMode::File, options);
}

mode_t mode_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

class OutputFile : public gamma_match::testing::ScratchDir {
 protected:
  // The names in the folder, so that a new file left beside the target shows.
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir())) {
      found.insert(entry.path().filename().string());
    }
    return found;
  }
};

// --- failures injected into the system calls ------------------------------

ssize_t write_then_full(int fd, const void* data, size_t size) {
  // A disk with room for two bytes of the file.
  constexpr off_t ROOM = 2;
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (at >= ROOM) {
    errno = ENOSPC;
    return -1;
  }
  return ::write(fd, data, std::min(size, static_cast<size_t>(ROOM - at)));
}
int signal_to_send = SIGTERM;
ssize_t write_nothing(int, const void*, size_t) {
  return 0;
}
int fsync_fails(int) {
  errno = EIO;
  return -1;
}
int close_fails(int fd) {
  ::close(fd);
  errno = EDQUOT;  // as a network file system reports a quota at the close
  return -1;
}
int rename_fails(const char*, const char*) {
  errno = EROFS;
  return -1;
}

TEST_F(OutputFile, EveryFailedStepLeavesTheOldFileAndNothingBeside) {
  struct Case {
    const char* name;
    FileCalls calls;
    const char* reason;
  };
  FileCalls system = system_file_calls();
  const Case cases[] = {
      {"disk full part way",
       {write_then_full, system.fsync, system.close, system.rename},
       "No space left on device"},
      {"write takes nothing",
       {write_nothing, system.fsync, system.close, system.rename},
       "Input/output error"},
      {"flush fails",
       {system.write, fsync_fails, system.close, system.rename},
       "Input/output error"},
      {"close fails",
       {system.write, system.fsync, close_fails, system.rename},
       "Disk quota exceeded"},
      {"rename fails",
       {system.write, system.fsync, system.close, rename_fails},
       "Read-only file system"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = file("sweep.csv", OLD);
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    EXPECT_EQ(write_output_file(target, std::string(5000, 'n'), c.calls),
              "cannot write " + target + ": " + c.reason);
    EXPECT_EQ(read_file(target), OLD);
    EXPECT_EQ(mode_of(target), 0640u);
    EXPECT_EQ(names(), std::set<std::string>{"sweep.csv"});
    // A file that did not exist is not made.
    const std::string fresh = path("fresh.csv");
    EXPECT_EQ(write_output_file(fresh, "new", c.calls), "cannot write " + fresh + ": " + c.reason);
    EXPECT_EQ(names(), std::set<std::string>{"sweep.csv"});
  }
}

ssize_t write_then_signal(int fd, const void* data, size_t size) {
  // Part of the file, then the signal a closed terminal or a ^C sends.
  const ssize_t put = ::write(fd, data, size / 2);
  ::raise(signal_to_send);
  return put;
}

// The run ends by the signal, as it would without the tool's handler, and
// leaves the old file and nothing beside it.
TEST_F(OutputFile, ASignalPartWayLeavesTheOldFileAndNothingBeside) {
  FileCalls calls = system_file_calls();
  calls.write = write_then_signal;
  for (const int signal_number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    signal_to_send = signal_number;
    const std::string target = file("sweep.csv", OLD);
    EXPECT_EXIT((void)write_output_file(target, std::string(5000, 'n'), calls),
                ::testing::KilledBySignal(signal_number), "");
    EXPECT_EQ(read_file(target), OLD);
    EXPECT_EQ(names(), std::set<std::string>{"sweep.csv"});
  }
}

TEST_F(OutputFile, PermissionsAsTheUserExpects) {
  struct Case {
    const char* name;
    mode_t umask;
    int old_mode;  // -1: no file before
    mode_t expected;
  };
  const Case cases[] = {
      {"new file, umask 022", 022, -1, 0644},
      {"new file, umask 027", 027, -1, 0640},
      {"new file, umask 0", 0, -1, 0666},
      {"old file keeps its bits", 022, 0600, 0600},
      {"old file keeps bits the umask would take", 077, 0664, 0664},
      {"old read-only file", 022, 0444, 0444},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = path("out.csv");
    std::filesystem::remove(target);
    if (c.old_mode >= 0) {
      file("out.csv", OLD);
      ASSERT_EQ(::chmod(target.c_str(), static_cast<mode_t>(c.old_mode)), 0);
    }
    const mode_t before = ::umask(c.umask);
    const std::string error = write_output_file(target, "new\n");
    ::umask(before);
    EXPECT_EQ(error, "");
    EXPECT_EQ(read_file(target), "new\n");
    EXPECT_EQ(mode_of(target), c.expected);
    EXPECT_EQ(names(), std::set<std::string>{"out.csv"});
  }
}

TEST_F(OutputFile, LinksStayAndTheFileTheyLeadToIsReplaced) {
  std::filesystem::create_directory(path("real"));
  file("real/sweep.csv", OLD);
  std::filesystem::create_symlink("real/sweep.csv", path("link.csv"));
  std::filesystem::create_symlink("real/later.csv", path("dangling.csv"));
  EXPECT_EQ(write_output_file(path("link.csv"), "new\n"), "");
  EXPECT_EQ(write_output_file(path("dangling.csv"), "later\n"), "");
  EXPECT_TRUE(std::filesystem::is_symlink(path("link.csv")));
  EXPECT_TRUE(std::filesystem::is_symlink(path("dangling.csv")));
  EXPECT_EQ(read_file(path("real/sweep.csv")), "new\n");
  EXPECT_EQ(read_file(path("real/later.csv")), "later\n");
  EXPECT_EQ(names(), (std::set<std::string>{"dangling.csv", "link.csv", "real"}));
}

TEST_F(OutputFile, TheLongestNameAFolderTakes) {
  const std::string target = path(std::string(255, 'n'));
  EXPECT_EQ(write_output_file(target, "new\n"), "");
  EXPECT_EQ(read_file(target), "new\n");
  EXPECT_EQ(names().size(), 1u);
}

// --- the whole program -----------------------------------------------------

struct Failure {
  const char* name;
  const char* setup;   // shell commands before the run
  std::string output;  // the --csv file, relative to the folder
  const char* reason;
  std::string sweep = SWEEP;  // big enough to fail part way
};

// The file that was there keeps every byte, and no new file is left beside.
TEST_F(OutputFile, ProgramFailuresAreStatus1AndLoseNothing) {
  file("sweep.csv", OLD);
  file("plain", OLD);
  std::filesystem::create_directory(path("folder"));
  std::filesystem::create_symlink("loop.b", path("loop.a"));
  std::filesystem::create_symlink("loop.a", path("loop.b"));
  const std::set<std::string> before = names();
  const Failure failures[] = {
      // The file system refuses more than a few blocks part way through the
      // rows, as a nearly full disk does; the size signal is ignored so the
      // write fails instead.
      {"file size limit", "trap '' XFSZ; ulimit -f 4;", "sweep.csv", "File too large",
       " --sweep 14:14.4:0.0001 "},
      {"full device", "", "/dev/full", "No space left on device"},
      {"a folder", "", "folder", "Is a directory"},
      {"a folder named with a slash", "", "missing/", "Is a directory"},
      {"below a plain file", "", "plain/sweep.csv", "Not a directory"},
      {"a missing folder", "", "missing/sweep.csv", "No such file or directory"},
      {"a loop of links", "", "loop.a", "Too many levels of symbolic links"},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.name);
    const ProgramResult result = run_tune_in(dir(), f.setup, f.sweep + "--csv " + f.output);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, "gamma_tune: cannot write " + f.output + ": " + f.reason + "\n");
    EXPECT_NE(result.out.find("SWR 2:1 bandwidth"), std::string::npos);  // the report is whole
    EXPECT_EQ(read_file(path("sweep.csv")), OLD);
    EXPECT_EQ(read_file(path("plain")), OLD);
    EXPECT_EQ(names(), before);
  }
}

// Under a file-size limit (ulimit -f) the write past it fails as any
// failed write does, with the system's reason, for each output and for
// standard output.
TEST_F(OutputFile, AFileSizeLimitIsAFailedWriteNotASilentEnd) {
  const std::string long_sweep = " --sweep 14:14.4:0.001 ";
  struct Limited {
    const char* option;
    const char* target;
    std::string message;
  };
  const Limited outputs[] = {
      {"--csv", "out.csv", "cannot write out.csv: File too large"},
      {"--svg", "out.svg", "cannot write out.svg: File too large"},
      {"--smith", "out.svg", "cannot write out.svg: File too large"},
      {"--rx-plot", "out.svg", "cannot write out.svg: File too large"},
  };
  const std::set<std::string> before = names();
  for (const Limited& l : outputs) {
    SCOPED_TRACE(l.option);
    const ProgramResult result =
        run_tune_in(dir(), "ulimit -f 1;", long_sweep + l.option + " " + l.target);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.err, "gamma_tune: " + l.message + "\n");
    EXPECT_EQ(names(), before);  // no new file left, and no target made
  }
  const ProgramResult to_file = run_tune_in(dir(), "ulimit -f 1;", long_sweep + "> report.txt");
  EXPECT_EQ(to_file.exit_status, 1);
  EXPECT_EQ(to_file.err, "gamma_tune: cannot write to standard output: File too large\n");
}

struct Clash {
  const char* name;
  std::string options;
  std::string message;
};

// Refused with status 2 before anything is read or written.
TEST_F(OutputFile, OneFileNamedTwiceIsRefusedBeforeAnyOutput) {
  file("my.csv", ScratchDir::read_file(FIXTURES + "/antenna.csv"));
  file("old.svg", OLD);
  std::filesystem::create_directory(path("sub"));
  std::filesystem::create_symlink("my.csv", path("link.csv"));
  std::filesystem::create_symlink("old.svg", path("svg.link"));
  std::filesystem::create_symlink("new.out", path("new.link"));
  const std::set<std::string> before = names();
  const std::string folder = dir();
  const Clash clashes[] = {
      {"two outputs, a new file", "--csv same.out --svg same.out",
       "--svg same.out is the same file as --csv same.out: give each output a file of its own"},
      {"two outputs, a new file spelt two ways", "--csv sub/../same.out --svg ./same.out",
       "--svg ./same.out is the same file as --csv sub/../same.out: give each output a file of "
       "its own"},
      {"two outputs, a new file and a link to it", "--csv new.link --svg new.out",
       "--svg new.out is the same file as --csv new.link: give each output a file of its own"},
      {"two outputs, an old file and a link to it", "--csv svg.link --svg old.svg",
       "--svg old.svg is the same file as --csv svg.link: give each output a file of its own"},
      {"the two pictures", "--svg same.out --smith same.out",
       "--smith same.out is the same file as --svg same.out: give each output a file of its own"},
      {"the summary and an old file through a link", "--smith old.svg --csv-summary svg.link",
       "--csv-summary svg.link is the same file as --smith old.svg: give each output a file of "
       "its own"},
      {"the antenna file as the summary", "--antenna my.csv --csv-summary my.csv",
       "--csv-summary my.csv would replace the input --antenna my.csv: name another file for "
       "the output"},
      {"the antenna file", "--antenna my.csv --csv my.csv",
       "--csv my.csv would replace the input --antenna my.csv: name another file for the output"},
      {"the antenna file through a link", "--antenna my.csv --svg link.csv",
       "--svg link.csv would replace the input --antenna my.csv: name another file for the "
       "output"},
      {"the antenna file by its full path", "--antenna my.csv --csv " + folder + "/sub/../my.csv",
       "--csv " + folder +
           "/sub/../my.csv would replace the input --antenna my.csv: name another file for the "
           "output"},
  };
  for (const Clash& c : clashes) {
    SCOPED_TRACE(c.name);
    const ProgramResult result = run_tune_in(dir(), "", SWEEP + c.options);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.err, "gamma_tune: " + c.message + "\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(names(), before);
    EXPECT_EQ(read_file(path("old.svg")), OLD);
  }
}

// An output that is the file standard output or standard error goes to
// would take the report or the messages from under them: refused with
// status 2, whatever name leads to it.
TEST_F(OutputFile, TheFileOfAStandardStreamIsNoOutput) {
  const Clash clashes[] = {
      {"the report's own file", "--csv out.txt > out.txt",
       "--csv out.txt is the file standard output goes to: name another file for the output"},
      {"standard output by its device name", "--svg /dev/stdout > out.txt",
       "--svg /dev/stdout is the file standard output goes to: name another file for the output"},
      {"standard output by its descriptor", "--csv /proc/self/fd/1 > out.txt",
       "--csv /proc/self/fd/1 is the file standard output goes to: name another file for the "
       "output"},
  };
  for (const Clash& c : clashes) {
    SCOPED_TRACE(c.name);
    const ProgramResult result = run_tune_in(dir(), "", SWEEP + c.options);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.err, "gamma_tune: " + c.message + "\n");
    EXPECT_EQ(read_file(path("out.txt")), "");
  }
  const ProgramResult errors = run_tune_in(dir(), "", SWEEP + "--smith /dev/stderr 2> err.txt");
  EXPECT_EQ(errors.exit_status, 2);
  EXPECT_EQ(read_file(path("err.txt")),
            "gamma_tune: --smith /dev/stderr is the file standard error goes to: name another "
            "file for the output\n");
}

// A user who may write the folder but not the file is refused as a shell's
// redirection refuses them, and the file stays as it was, with its owner;
// so is a file of another user's that the user may write but whose
// replacement would change hands. Run as the user nobody.
TEST_F(OutputFile, AFileTheUserMayNotWriteIsLeftAsItWas) {
  const std::string setpriv = "/usr/bin/setpriv";
  if (::geteuid() != 0 || ::access(setpriv.c_str(), X_OK) != 0) {
    GTEST_SKIP() << "needs root and setpriv (util-linux) to make files of another user's";
  }
  constexpr uid_t NOBODY = 65534;
  ASSERT_EQ(::chown(dir().c_str(), NOBODY, NOBODY), 0);
  struct Own {
    const char* name;
    uid_t owner;
    mode_t mode;
    int status;
    std::string message;
  };
  const Own files[] = {
      {"read-only.svg", NOBODY, 0444, 2,
       "--svg read-only.svg is a file you may not write: name another file for the output"},
      {"roots.svg", 0, 0644, 2,
       "--svg roots.svg is a file you may not write: name another file for the output"},
      {"shared.svg", 0, 0666, 1,
       "cannot write shared.svg: its replacement could not keep its owner and group (Operation "
       "not permitted); write it as its owner"},
  };
  for (const Own& f : files) {
    SCOPED_TRACE(f.name);
    const std::string at = file(f.name, OLD);
    ASSERT_EQ(::chown(at.c_str(), f.owner, f.owner), 0);
    ASSERT_EQ(::chmod(at.c_str(), f.mode), 0);
    RunOptions options;
    options.program = "/bin/sh";
    options.args = {"-c", "cd '" + dir() + "' && exec '" + setpriv +
                              "' --reuid=65534 --regid=65534 --clear-groups '" GAMMA_TUNE_BINARY
                              "' " +
                              DESIGN + SWEEP + "--svg " + f.name + " > /dev/null"};
    const ProgramResult result =
        gamma_match::testing::run_program("", gamma_match::testing::InputMode::File, options);
    EXPECT_EQ(result.exit_status, f.status);
    EXPECT_EQ(result.err, "gamma_tune: " + f.message + "\n");
    EXPECT_EQ(read_file(at), OLD);
    struct stat st {};
    ASSERT_EQ(::stat(at.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, f.owner);
    EXPECT_EQ(st.st_mode & 07777, f.mode);
  }
  EXPECT_EQ(names(), (std::set<std::string>{"read-only.svg", "roots.svg", "shared.svg"}));
}

// Devices and pipes are written in place, and two outputs may share one.
TEST_F(OutputFile, DevicesTakeTheOutputInPlace) {
  const ProgramResult result = run_tune_in(dir(), "", SWEEP + "--csv /dev/null --svg /dev/null");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "");
  const ProgramResult to_stdout = run_tune_in(dir(), "", SWEEP + "--csv /dev/stdout");
  EXPECT_EQ(to_stdout.exit_status, 0);
  EXPECT_EQ(to_stdout.err, "");
  EXPECT_NE(to_stdout.out.find("\nmhz,antenna_r_ohm,"), std::string::npos) << to_stdout.out;
  EXPECT_EQ(names(), std::set<std::string>{});
}

}  // namespace
}  // namespace gamma_match::tune
