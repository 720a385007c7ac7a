#include "SheetTestSupport.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#include "TestSupport.h"

namespace sheet::test {

Bytes makeSheetImage(std::size_t length) {
  // Past the sheet the pattern shifts, so that bytes of the tail read as the sheet's show.
  return test_support::buildSheet(
      [](std::uint8_t i, std::uint8_t entry[4]) {
        entry[0] = i;
        entry[1] = static_cast<std::uint8_t>(255 - i);
        entry[2] = static_cast<std::uint8_t>(i * 3);
        entry[3] = static_cast<std::uint8_t>(i ^ 0x5A);
      },
      [](std::size_t row, std::size_t column) {
        const std::size_t p = storedRowOffset(row, column);
        return static_cast<std::uint8_t>(p * 31 + p / kRowStride * 7 + (p >= kSheetSize ? 101 : 0));
      },
      length);
}

void fillPattern(SheetBuffer& buffer, std::uint32_t seed) {
  std::mt19937 random(seed);
  for (auto& b : buffer.bytes) b = static_cast<std::uint8_t>(random());
}

::testing::AssertionResult sameBytes(const std::uint8_t* expected, const std::uint8_t* actual,
                                     std::size_t begin, std::size_t end) {
  return test_support::sameBytes(expected, actual, begin, end);
}

::testing::AssertionResult sameBuffer(const SheetBuffer& expected, const SheetBuffer& actual) {
  return sameBytes(expected.data(), actual.data(), 0, kBufferCapacity);
}

::testing::AssertionResult sameFileBytes(const Bytes& expected, const Bytes& actual) {
  return test_support::sameBytes(expected, actual);
}

Bytes readFileBytes(const std::filesystem::path& path) { return test_support::readFile(path); }

void writeFileBytes(const std::filesystem::path& path, const Bytes& bytes) {
  test_support::writeFile(path, bytes);
}

void TempDirTest::SetUp() {
  folder_ = std::make_unique<test_support::TempFolder>("sheet-test");
  dir_ = folder_->path();
}

namespace {

bool setImmutable(const std::filesystem::path& path, bool on) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return ok;
}

}  // namespace

void TempDirTest::TearDown() {
  for (const auto& path : immutable_) setImmutable(path, false);
  folder_.reset();
}

std::filesystem::path TempDirTest::writeSheet(const std::string& name, const Bytes& bytes) const {
  const auto path = file(name);
  writeFileBytes(path, bytes);
  return path;
}

std::string TempDirTest::makeUnwritable(const std::filesystem::path& path) {
  if (geteuid() != 0) {
    if (chmod(path.c_str(), 0444) != 0) return std::string("chmod failed: ") + std::strerror(errno);
  } else {
    if (!setImmutable(path, true)) {
      return std::string("cannot set the immutable attribute on ") + dir_.string() +
             " (needs CAP_LINUX_IMMUTABLE and a file system that has it): " + std::strerror(errno);
    }
    immutable_.push_back(path);
  }
  // Only a probe that really fails proves the file is protected here.
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd >= 0) {
    close(fd);
    return "the file still opens for writing after being protected";
  }
  return {};
}

ChildReport runInChild(const std::function<std::string()>& body, unsigned watchdogSeconds) {
  int fds[2];
  if (pipe(fds) != 0) return {false, std::string("pipe: ") + std::strerror(errno)};
  const pid_t pid = fork();
  if (pid < 0) return {false, std::string("fork: ") + std::strerror(errno)};
  if (pid == 0) {
    close(fds[0]);
    alarm(watchdogSeconds);
    std::string text;
    try {
      text = body();
    } catch (const std::exception& e) {
      text = std::string("unexpected exception: ") + e.what();
    } catch (...) {
      text = "unexpected exception";
    }
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
      const ssize_t n = write(fds[1], p, left);
      if (n <= 0) break;
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  close(fds[1]);
  ChildReport report;
  char chunk[512];
  ssize_t n;
  while ((n = read(fds[0], chunk, sizeof chunk)) > 0)
    report.text.append(chunk, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  report.exitedNormally = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (WIFSIGNALED(status)) {
    report.text += std::string(" [child killed by signal ") + strsignal(WTERMSIG(status)) + "]";
  }
  return report;
}

}  // namespace sheet::test
