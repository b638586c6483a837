// A simulated analyzer of the NanoVNA family for the tests: it opens a
// pseudo-terminal, writes the path of its terminal side on standard output
// and answers the text shell there as the devices do (each typed byte
// echoed, CR LF line ends, the prompt "ch> ", "NAME?" for an unknown
// command) until its standard input closes.
//
//   analyzer_simulator CONTROL
//
// CONTROL is read again for every sweep, one "KEY VALUE" a line:
//   rod INCHES, cap PF   the gamma as built; without them the bare element
//   spacing S            the rod's true spacing in inches (default 3; D is
//                        0.5 in, d 0.25 in, the feed line 50 ohms)
//   fault NAME           none, wrong-device, silent, unplugged, garbage,
//                        short, nan, above-one, old-firmware
//   fault-sweep N        the fault spoils the Nth sweep only (default: all)
//   log FILE             each sweep's build appended to FILE as it is taken
//   protocol v2          the V2 family's binary registers in place of the
//                        shell (v2_registers.h): the faults silent,
//                        unplugged, short (half the values asked, then
//                        nothing), garbage (a value of a point past the
//                        sweep), zero-reference and above-one
//   load open|short      a feed line on the port instead, its far end open
//                        or shorted: cable-z0 OHMS (50), cable-vf VF (0.66),
//                        cable-length-m M (20), cable-loss DB (per 100 m at
//                        30 MHz, 8)
// The antenna is a dipole near 14.2 MHz: R = 25 (f / 14.2)^2 ohms,
// X = -10 + 600 (f - 14.2) / 14.2 ohms.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gamma_match/tune/model/design.h"
#include "gamma_match/tune/model/feed_line.h"
#include "gamma_match/tune/model/tune_model.h"
#include "tune/worked_design.h"

namespace {

using gamma_match::tune::Impedance;

std::map<std::string, std::string> read_control(const std::string& path) {
  std::map<std::string, std::string> control;
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) {
    std::istringstream fields(line);
    std::string key, value;
    if (fields >> key >> value) control[key] = value;
  }
  return control;
}

double number(const std::map<std::string, std::string>& control, const std::string& key,
              double fallback) {
  const auto it = control.find(key);
  return it == control.end() ? fallback : std::strtod(it->second.c_str(), nullptr);
}

Impedance antenna_at(double mhz) {
  return {25.0 * (mhz / 14.2) * (mhz / 14.2), -10.0 + 600.0 * (mhz - 14.2) / 14.2};
}

// The geometry of the rod beside the element at the true spacing.
gamma_match::tune::LineGeometry geometry(double spacing) {
  return gamma_match::tune::geometry_of(
      gamma_match::tune::run_engine_design(gamma_match::tune::worked_inputs(spacing)));
}

class Simulator {
 public:
  Simulator(int master, std::string control) : master_(master), control_path_(std::move(control)) {}

  // Serves until standard input closes or the fault unplugs the device.
  void serve() {
    for (;;) {
      pollfd fds[2] = {{master_, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
      const int ready = ::poll(fds, 2, wrong_device_ ? 200 : -1);
      if (ready < 0) continue;
      if (fds[1].revents != 0) {
        char byte;
        if (::read(STDIN_FILENO, &byte, 1) <= 0) return;
      }
      if (ready == 0 && wrong_device_) {
        say("$GPGGA,204512.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n");
        continue;
      }
      if ((fds[0].revents & POLLIN) == 0) continue;
      char buffer[256];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) continue;  // no client on the terminal side just now
      const auto control = read_control(control_path_);
      wrong_device_ = fault_now(control, false) == "wrong-device";
      if (wrong_device_) continue;  // another program: it never echoes nor prompts
      if (control.count("protocol") != 0 && control.at("protocol") == "v2") {
        if (!registers(std::string(buffer, static_cast<std::size_t>(n)))) return;
        continue;
      }
      for (ssize_t i = 0; i < n; ++i) {
        const char c = buffer[i];
        if (c == '\n') continue;
        say(std::string(1, c));
        if (c != '\r') {
          line_ += c;
          continue;
        }
        say("\n");
        const std::string command = line_;
        line_.clear();
        const Answer answer = run(command);
        if (answer == Answer::Unplugged) return;
        if (answer == Answer::Whole) say("ch> ");
      }
    }
  }

 private:
  void say(const std::string& text) { (void)!::write(master_, text.data(), text.size()); }

  // The V2 family's register protocol: the bytes taken as they come, each
  // whole command run; false once the device is unplugged.
  bool registers(const std::string& bytes) {
    pending_ += bytes;
    for (;;) {
      if (pending_.empty()) return true;
      const auto op = static_cast<unsigned char>(pending_[0]);
      const std::size_t size = op == 0x10 || op == 0x11 || op == 0x12 ? 2
                               : op == 0x18 || op == 0x20             ? 3
                               : op == 0x21                           ? 4
                               : op == 0x22                           ? 6
                               : op == 0x23                           ? 10
                                                                      : 1;
      if (pending_.size() < size) return true;
      const std::string command = pending_.substr(0, size);
      pending_.erase(0, size);
      const auto at = [&](std::size_t i) { return static_cast<unsigned char>(command[i]); };
      unsigned long long value = 0;
      for (std::size_t i = size; i > 2; --i) value = (value << 8) | at(i - 1);
      if (op == 0x0d) {
        say("2");
      } else if (op == 0x10) {
        const std::map<int, int> identity = {{0xf0, 2}, {0xf1, 1}, {0xf2, 2}, {0xf3, 2}, {0xf4, 2}};
        const auto it = identity.find(at(1));
        say(std::string(1, static_cast<char>(it == identity.end() ? 0 : it->second)));
      } else if (op >= 0x20 && op <= 0x23) {
        if (at(1) == 0x00) start_ = value;
        if (at(1) == 0x10) step_ = value;
        if (at(1) == 0x20) points_ = static_cast<std::size_t>(value);
        if (at(1) == 0x30) {
          // The FIFO emptied: the sweep set is taken anew.
          stop_ = start_ + step_ * (points_ > 0 ? points_ - 1 : 0);
          ++sweeps_;
          take(read_control(control_path_));
          fifo_ = 0;
        }
      } else if (op == 0x18 && at(1) == 0x30) {
        if (!fifo_values(at(2))) return false;
      }
    }
  }

  // count values of the FIFO, 32 bytes each, from where the last read ended.
  bool fifo_values(std::size_t count) {
    const auto control = read_control(control_path_);
    const std::string fault = fault_now(control, true);
    std::string out;
    for (std::size_t k = 0; k < count && !values_.empty(); ++k, ++fifo_) {
      if (k == count / 2 && fault != "none") {
        say(out);
        out.clear();
        if (fault == "silent" || fault == "short") return true;
        if (fault == "unplugged") {
          ::close(master_);
          return false;
        }
      }
      const std::size_t index = fifo_ % values_.size();
      std::complex<double> s = values_[index].s11;
      if (fault == "above-one" && index == 3) s = {1.1, 0.5};
      const double reference = fault == "zero-reference" && index == 5 ? 0.0 : 1 << 30;
      const long long fields[] = {std::llround(reference),
                                  0,
                                  std::llround(s.real() * (1 << 30)),
                                  std::llround(s.imag() * (1 << 30)),
                                  0,
                                  0};
      for (const long long field : fields) {
        const auto bits = static_cast<std::uint32_t>(static_cast<std::int32_t>(field));
        for (int b = 0; b < 4; ++b) out += static_cast<char>((bits >> (8 * b)) & 0xff);
      }
      const std::size_t shown = fault == "garbage" && index == 2 ? values_.size() + 7 : index;
      out += static_cast<char>(shown & 0xff);
      out += static_cast<char>((shown >> 8) & 0xff);
      out += std::string(6, '\0');
    }
    say(out);
    return true;
  }

  // The fault that spoils this sweep, or "none".
  std::string fault_now(const std::map<std::string, std::string>& control, bool sweep) const {
    const auto it = control.find("fault");
    if (it == control.end()) return "none";
    const auto only = control.find("fault-sweep");
    if (sweep && only != control.end() && std::atoi(only->second.c_str()) != sweeps_) return "none";
    return it->second;
  }

  enum class Answer { Whole, Silent, Unplugged };

  Answer run(const std::string& command) {
    std::istringstream words(command);
    std::string name;
    words >> name;
    const auto control = read_control(control_path_);
    const bool old = fault_now(control, false) == "old-firmware";
    if (name.empty()) return Answer::Whole;
    if (name == "version") {
      say("1.2.27-sim\r\n");
    } else if (name == "info") {
      say("NanoVNA-H simulator\r\n");
    } else if ((name == "scan" && !old) || (name == "sweep" && old)) {
      unsigned long long start = 0, stop = 0;
      std::size_t points = 0;
      if (!(words >> start >> stop >> points) || points < 1 || stop < start) {
        say("usage: " + name + " {start(Hz)} {stop(Hz)} [points]\r\n");
        return Answer::Whole;
      }
      start_ = start;
      stop_ = stop;
      points_ = points;
      ++sweeps_;
      take(control);
      if (name == "scan") return write_points(true, true, control);
    } else if (name == "frequencies" && old) {
      return write_points(true, false, control);
    } else if (name == "data" && old) {
      return write_points(false, true, control);
    } else {
      say(name + "?\r\n");
    }
    return Answer::Whole;
  }

  // Measures S11 at the sweep's frequencies, as the device does once per
  // sweep.
  void take(const std::map<std::string, std::string>& control) {
    values_.clear();
    const bool built = control.count("rod") != 0 && control.count("cap") != 0;
    const gamma_match::tune::BuiltMatch build{number(control, "rod", 0.0),
                                              number(control, "cap", 0.0)};
    const auto line = geometry(number(control, "spacing", 3.0));
    for (std::size_t i = 0; i < points_; ++i) {
      const unsigned long long hz =
          points_ > 1 ? start_ + (stop_ - start_) * i / (points_ - 1) : start_;
      const double mhz = static_cast<double>(hz) / 1e6;
      Impedance z = built
                        ? gamma_match::tune::evaluate_model(line, build, mhz, antenna_at(mhz)).input
                        : antenna_at(mhz);
      const auto load = control.find("load");
      if (load != control.end()) {
        const gamma_match::tune::FeedLine cable{
            number(control, "cable-z0", 50.0), number(control, "cable-vf", 0.66),
            number(control, "cable-length-m", 20.0), number(control, "cable-loss", 8.0), 30.0};
        z = gamma_match::tune::line_input(cable, mhz, load->second == "open" ? 1e15 : 0.0);
      }
      values_.push_back({hz, (z - 50.0) / (z + 50.0)});
    }
    const auto log = control.find("log");
    if (log != control.end()) {
      std::ofstream(log->second, std::ios::app)
          << "sweep " << sweeps_ << " rod " << build.rod_length_in << " cap "
          << build.capacitance_pf << '\n';
    }
  }

  Answer write_points(bool frequencies, bool values,
                      const std::map<std::string, std::string>& control) {
    const std::string fault = fault_now(control, true);
    const std::size_t count = fault == "short" ? values_.size() / 2 : values_.size();
    for (std::size_t i = 0; i < count; ++i) {
      if (i == values_.size() / 2) {
        // Stops answering: the client's time limit runs out. Answers
        // again once asked anew.
        if (fault == "silent") return Answer::Silent;
        if (fault == "unplugged") {
          ::close(master_);
          return Answer::Unplugged;
        }
        if (fault == "garbage") say("\x7f\x1b[2J#@!~ binary noise \xff\xfe\r\n");
      }
      std::string text;
      char field[64];
      if (frequencies) {
        std::snprintf(field, sizeof field, "%llu", values_[i].hz);
        text += field;
      }
      if (values) {
        std::complex<double> s = values_[i].s11;
        if (fault == "above-one" && i == 3) s = {1.1, 0.5};
        if (!text.empty()) text += ' ';
        if (fault == "nan" && i == 5) {
          text += "nan -nan";
        } else {
          std::snprintf(field, sizeof field, "%.9f %.9f", s.real(), s.imag());
          text += field;
        }
      }
      say(text + "\r\n");
    }
    return Answer::Whole;
  }

  struct Value {
    unsigned long long hz;
    std::complex<double> s11;
  };

  int master_;
  std::string control_path_;
  std::string line_;
  bool wrong_device_ = false;
  int sweeps_ = 0;
  unsigned long long start_ = 14000000, stop_ = 14400000;
  std::size_t points_ = 101;
  std::vector<Value> values_;
  // The register protocol's: the bytes of a command not yet whole, the
  // sweep's step and the next value of the FIFO.
  std::string pending_;
  unsigned long long step_ = 0;
  std::size_t fifo_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: analyzer_simulator CONTROL\n", stderr);
    return 2;
  }
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    std::perror("pseudo-terminal");
    return 1;
  }
  const char* path = ::ptsname(master);
  // The terminal side held open here too, so that a client closing it
  // leaves the device in place for the next; raw, as a USB port is.
  const int terminal = ::open(path, O_RDWR | O_NOCTTY);
  termios raw{};
  if (terminal < 0 || ::tcgetattr(terminal, &raw) != 0) {
    std::perror(path);
    return 1;
  }
  ::cfmakeraw(&raw);
  (void)::tcsetattr(terminal, TCSANOW, &raw);
  std::printf("%s\n", path);
  std::fflush(stdout);
  Simulator(master, argv[1]).serve();
  ::close(terminal);
  return 0;
}
