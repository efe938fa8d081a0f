/*
 * Implements the process, standard-stream, file-input and environment services on POSIX, and turns
 * errno values into Failure codes along the way. Standard streams are reached through
 * descriptorOf, which maps a StdStream to its fixed descriptor; writeAll and the terminal queries
 * go through it. InputSource wraps one descriptor that it may or may not own. open and
 * openRegularFile probe the file with fstat to learn its size and kind, and readAll, read and
 * readAt then read from that descriptor. A move hands the descriptor over and leaves the source at
 * -1 and unowned, so its destructor closes nothing.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>

#include "platform/environment_names.h"
#include "platform/platform.h"
#include "platform/posix/posix_internal.h"
#include "platform/posix/retry_interrupted.h"

namespace lumo::platform {
namespace {

using posix::retryInterrupted;

// Returns -1 only for a value outside the three enumerators, which the switch does not cover; a
// write or isatty on -1 then fails.
int descriptorOf(StdStream stream) {
  switch (stream) {
    case StdStream::Input: return STDIN_FILENO;
    case StdStream::Output: return STDOUT_FILENO;
    case StdStream::Error: return STDERR_FILENO;
  }
  return -1;
}

}  // namespace

// Shared with the terminal code. ENOMEM and ENOBUFS both become SystemResources, EACCES and EPERM
// both become AccessDenied, and any errno not listed becomes Unexpected.
Failure posix::writeFailure(int error) {
  switch (error) {
    case EPIPE: return Failure::BrokenPipe;
    case ENOSPC: return Failure::NoSpaceLeft;
    case EDQUOT: return Failure::DiskQuota;
    case EFBIG: return Failure::FileTooBig;
    case EIO: return Failure::InputOutput;
    case EACCES:
    case EPERM: return Failure::AccessDenied;
    case EAGAIN: return Failure::WouldBlock;
    case EBADF: return Failure::NotOpenForWriting;
    case ECONNRESET: return Failure::ConnectionResetByPeer;
    case ENOMEM:
    case ENOBUFS: return Failure::SystemResources;
    case EINVAL: return Failure::InvalidArgument;
    case EBUSY: return Failure::DeviceBusy;
    case ECANCELED: return Failure::OperationAborted;
    default: return Failure::Unexpected;
  }
}

namespace {

// Used by the InputSource reads; EISDIR is reported apart so that reading a directory gives IsDir,
// and any errno not listed becomes Unexpected.
Failure readFailure(int error) {
  switch (error) {
    case EISDIR: return Failure::IsDir;
    case ENOMEM: return Failure::OutOfMemory;
    case EIO: return Failure::InputOutput;
    case EACCES:
    case EPERM: return Failure::AccessDenied;
    case EAGAIN: return Failure::WouldBlock;
    case EBADF: return Failure::NotOpenForWriting;
    case ECONNRESET: return Failure::ConnectionResetByPeer;
    default: return Failure::Unexpected;
  }
}

// 1 MiB: the first reservation for input of unknown length, and the amount readAll adds each time
// its buffer is full.
constexpr std::size_t kReadChunk = 1 << 20;

}  // namespace

// With SIGPIPE ignored, a write to a pipe whose reader has gone fails with EPIPE instead of ending
// the process, and writeFailure reports that as BrokenPipe.
void prepareProcess() { ::signal(SIGPIPE, SIG_IGN); }

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  // Starts at 1 to leave out argv[0], so an argc of 0 or 1 gives an empty vector.
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

Status writeAll(StdStream stream, const void* data, std::size_t size) {
  const int fd = descriptorOf(stream);
  const char* bytes = static_cast<const char*>(data);
  // write may take only part of the buffer, so each pass moves past what was written and sends the
  // rest. A size of 0 writes nothing and succeeds.
  while (size > 0) {
    const ssize_t written = retryInterrupted([&] { return ::write(fd, bytes, size); });
    if (written < 0) return posix::writeFailure(errno);
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return {};
}

bool isTerminal(StdStream stream) { return ::isatty(descriptorOf(stream)) == 1; }

std::optional<std::size_t> terminalColumns(StdStream stream) {
  const int fd = descriptorOf(stream);
  // A stream that is not a terminal gives nullopt, while a terminal whose size cannot be queried
  // gives 0, so callers can tell the two cases apart.
  if (::isatty(fd) != 1) return std::nullopt;
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

bool detectColorSupport(StdStream stream) { return isTerminal(stream); }

std::optional<std::uint32_t> consoleOutputCodePage(StdStream) { return std::nullopt; }

InputSource InputSource::standardInput() { return InputSource(STDIN_FILENO, false, 0); }

Result<InputSource> InputSource::open(const std::string& path) {
  const int fd = retryInterrupted([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); });
  // Only ENOENT and EISDIR are told apart; every other open error becomes AccessDenied.
  if (fd < 0) {
    if (errno == ENOENT) return Failure::FileNotFound;
    if (errno == EISDIR) return Failure::IsDir;
    return Failure::AccessDenied;
  }
  struct stat info {};
  std::uint64_t size = 0;
  // If fstat fails, size stays 0 and info stays zeroed, so the source counts as a stream and not
  // as a regular file.
  if (::fstat(fd, &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      ::close(fd);
      return Failure::IsDir;
    }
    // Files such as those under /proc report 0 and are read as streams.
    if (S_ISREG(info.st_mode) && info.st_size > 0) size = static_cast<std::uint64_t>(info.st_size);
    // A block device's size is found by seeking to its end. The offset is then set back to 0 so
    // that reading starts at the beginning.
    if (S_ISBLK(info.st_mode)) {
      off_t end = ::lseek(fd, 0, SEEK_END);
      if (end > 0) size = static_cast<std::uint64_t>(end);
      ::lseek(fd, 0, SEEK_SET);
    }
  }
  InputSource source(fd, true, size);
  source.regular_file_ = S_ISREG(info.st_mode);
  return source;
}

Result<InputSource> InputSource::openRegularFile(const std::string& path) {
  // Non-blocking, so that opening a FIFO does not wait for a writer.
  const int fd =
      retryInterrupted([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); });
  if (fd < 0) return errno == ENOENT ? Failure::FileNotFound : Failure::AccessDenied;
  struct stat info {};
  // Anything that is not a regular file is closed and refused. If fstat itself failed, info is
  // zeroed, S_ISDIR is false and the result is InvalidArgument.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return S_ISDIR(info.st_mode) ? Failure::IsDir : Failure::InvalidArgument;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return InputSource(fd, true, static_cast<std::uint64_t>(info.st_size));
}

InputSource::~InputSource() {
  // Only an owned descriptor is closed; standardInput is built with ownership false, so STDIN
  // stays open.
  if (owned_ && handle_ >= 0) ::close(static_cast<int>(handle_));
}

bool InputSource::sameObjectAs(const InputSource& other) const {
  // The same descriptor number means the same object, unless both are -1 (moved from or never
  // opened).
  if (handle_ == other.handle_) return handle_ >= 0;
  struct stat mine {};
  struct stat theirs {};
  if (::fstat(static_cast<int>(handle_), &mine) != 0) return false;
  if (::fstat(static_cast<int>(other.handle_), &theirs) != 0) return false;
  // Otherwise two descriptors name one file when device and inode match, as with one path opened
  // twice.
  return mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
}

InputSource::InputSource(InputSource&& other) noexcept
    : handle_(other.handle_),
      owned_(other.owned_),
      size_(other.size_),
      regular_file_(other.regular_file_) {
  other.handle_ = -1;
  other.owned_ = false;
}

InputSource& InputSource::operator=(InputSource&& other) noexcept {
  if (this != &other) {
    // Closes what this source owned before taking over the other's descriptor. The self check
    // keeps a self-move from closing the descriptor it would keep.
    if (owned_ && handle_ >= 0) ::close(static_cast<int>(handle_));
    handle_ = other.handle_;
    owned_ = other.owned_;
    size_ = other.size_;
    regular_file_ = other.regular_file_;
    other.handle_ = -1;
    other.owned_ = false;
  }
  return *this;
}

Result<ByteBuffer> InputSource::readAll() {
  const int fd = static_cast<int>(handle_);
  ByteBuffer buffer;
  // A regular file is read into one allocation of its size (plus one byte,
  // so that reaching the end needs no reallocation); anything that turns out
  // longer, and streams, grow geometrically.
  struct stat info {};
  std::size_t expected = kReadChunk;
  // Example: a 10-byte regular file reserves 11 bytes; the first read fills 10, and the second,
  // with 1 byte to spare, returns 0 without any growth.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    auto size = static_cast<std::uint64_t>(info.st_size);
    // The +1 below would wrap a size equal to the largest size_t, so such a size is refused as
    // OutOfMemory.
    if (size >= std::numeric_limits<std::size_t>::max()) return Failure::OutOfMemory;
    expected = static_cast<std::size_t>(size) + 1;
  }
  if (Status reserved = buffer.reserve(expected); !reserved) return reserved.failure();

  while (true) {
    // Grows only when the buffer is full, so a stream, or a file that grew after fstat, gets
    // another 1 MiB each time.
    if (buffer.spareSize() == 0) {
      if (Status grown = buffer.reserveExtra(kReadChunk); !grown) return grown.failure();
    }
    const ssize_t got =
        retryInterrupted([&] { return ::read(fd, buffer.spare(), buffer.spareSize()); });
    if (got < 0) return readFailure(errno);
    // A read of 0 means end of input; a negative result returns the mapped failure and drops what
    // was read so far.
    if (got == 0) break;
    buffer.commit(static_cast<std::size_t>(got));
  }
  return buffer;
}

Result<std::size_t> InputSource::read(std::uint8_t* out, std::size_t count) {
  const ssize_t got =
      retryInterrupted([&] { return ::read(static_cast<int>(handle_), out, count); });
  if (got < 0) return readFailure(errno);
  return static_cast<std::size_t>(got);
}

Result<std::size_t> InputSource::readAt(std::uint64_t offset, std::uint8_t* out,
                                        std::size_t count) {
  std::size_t done = 0;
  // pread leaves the descriptor's own offset alone and may return less than asked, so the loop
  // keeps reading at offset plus what it has. Example: offset 100 and count 50 on a 120-byte file
  // read 20 bytes, then a read of 0 ends the loop and 20 is returned.
  while (done < count) {
    const ssize_t got = retryInterrupted([&] {
      return ::pread(static_cast<int>(handle_), out + done, count - done,
                     static_cast<off_t>(offset + done));
    });
    if (got < 0) return readFailure(errno);
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

Result<Environment> Environment::read() {
  std::vector<std::pair<std::string, std::string>> variables;
  try {
    // Each entry is split at its first '=', so "A=b=c" gives name A and value b=c; entries with no
    // '=' are skipped.
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
      std::string_view text(*entry);
      std::size_t equals = text.find('=');
      if (equals == std::string_view::npos) continue;
      variables.emplace_back(std::string(text.substr(0, equals)),
                             std::string(text.substr(equals + 1)));
    }
  } catch (const std::bad_alloc&) {
    return Failure::OutOfMemory;
  }
  return Environment::of(std::move(variables));
}

bool sameEnvironmentName(std::string_view a, std::string_view b) { return a == b; }

void adviseLargeBuffer(void* data, std::size_t size) {
#if defined(MADV_HUGEPAGE)
  // Only whole huge pages inside the buffer can be advised.
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  void* start = data;
  std::size_t space = size;
  // std::align moves start up to the next 2 MiB boundary and shrinks space by the same amount, and
  // it fails when less than one huge page would remain. Example: 5 MiB starting 1 MiB past a
  // boundary moves start 1 MiB up, leaves 4 MiB and advises all 4 MiB.
  if (std::align(kHugePage, kHugePage, start, space) == nullptr) return;
  (void)::madvise(start, space - space % kHugePage, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

// std::_Exit ends the process at once, without atexit handlers, static destructors or flushing of
// stdio buffers.
void exitProcess(int status) { std::_Exit(status); }

}  // namespace lumo::platform
