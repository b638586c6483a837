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
