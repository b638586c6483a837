// The files a run writes (the sweep as CSV, the drawings, anything a later
// option adds), written so that a failure never loses a file: the contents
// go to a new file beside the target, which replaces the target only once
// it is whole, flushed to the disk and closed. On any failure the target
// keeps its old contents and the new file is removed.
//
// Every file output goes through here, and is named in the check that no
// two outputs of a run are one file and no output is one of the run's
// input files, made before anything is written.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace gamma_match::tune {

// A file named on the command line, with the option that names it.
struct NamedFile {
  std::string option;  // "--csv"
  std::string path;    // as given
};

// Why the run may not go ahead: two outputs that are one file, an output
// that is one of the inputs, an output that is the regular file standard
// output or standard error goes to, or an existing file this user may not
// write (access(W_OK)); empty when every output is a file of its own.
// Files that exist are compared by device and inode, so a symbolic link or
// another spelling of the path is the same file; a file that does not exist
// yet is compared by its path, with the symbolic links of its folders
// resolved and "." and ".." taken out. Reads the file system, writes
// nothing. An empty path is no file and is passed over.
std::string find_file_clash(const std::vector<NamedFile>& outputs,
                            const std::vector<NamedFile>& inputs);

// The system calls a write goes through. The defaults are the system's; a
// test puts in failing ones to show what a full disk or a failing device
// leaves behind.
struct FileCalls {
  ssize_t (*write)(int fd, const void* data, size_t size);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*rename)(const char* from, const char* to);
};

// Ignores SIGXFSZ for the rest of the run, so that a write past the
// file-size limit (ulimit -f) fails with EFBIG and takes the path of every
// failed write ("cannot write PATH: File too large", status 1, the new file
// removed) instead of ending the run without a word. Called once, first
// thing in main.
void ignore_file_size_signal();

// ::write, ::fsync, ::close and ::rename.
FileCalls system_file_calls();

// Writes all of text to fd through the console's one write loop
// (gamma_match/console/fd_write.h), again after a short write or an
// interruption; false with errno set when a write fails (EIO when one
// takes nothing).
bool write_all(int fd, std::string_view text, const FileCalls& calls = system_file_calls());

// Writes contents as the file at path and gives an empty text, or the
// message "cannot write PATH: REASON" with the system's reason, the path
// shown with visible_bytes.
//
// A regular file, or none, is replaced as described above. A new file gets
// the permissions 0666 less the umask; a file that existed keeps its
// permission bits, its owner and its group, and is refused (and left as it
// was) when this user may not write it or the new file cannot be given its
// owner and group.
// A symbolic link stays and the file it leads to is replaced. A device or a
// pipe (/dev/null, a FIFO) is written in place, as it cannot be replaced;
// a folder is refused.
//
// The new file is named ".NAME.XXXXXX.tmp". While it exists, SIGHUP,
// SIGINT, SIGQUIT and SIGTERM remove it before they take their course (a
// signal the run ignores stays ignored); a run killed by SIGKILL leaves the
// target whole and may leave the new file beside it.
std::string write_output_file(const std::string& path, std::string_view contents,
                              const FileCalls& calls = system_file_calls());

}  // namespace gamma_match::tune
