// staged_output.cpp - the temporary file, its commit and its cleanup.
#include "staged_output.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <zarvo.h>

namespace zvcopy {
namespace {

// The temporary file's name for the signal handler, which may only use
// what is safe there: a fixed buffer, unlink and _exit.
char g_temp_path[4096];

extern "C" void remove_and_exit(int) {
  if (g_temp_path[0]) unlink(g_temp_path);
  const char message[] = "zvcopy: interrupted; the output was not written\n";
  ssize_t ignored = write(STDERR_FILENO, message, sizeof message - 1);
  (void)ignored;
  _exit(1);
}

void install_handlers() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = remove_and_exit;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

// Signals held off while the handler's name and the file system disagree.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

 private:
  sigset_t previous_;
};

void split_path(const std::string& path, std::string& folder, std::string& name) {
  size_t slash = path.rfind('/');
  folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  name = slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string system_reason(const std::string& what) {
  return what + " (" + std::strerror(errno) + ")";
}

}  // namespace

StagedOutput::~StagedOutput() { discard(); }

bool StagedOutput::create(const std::string& out_path, int format, std::string& error) {
  int format_flag = format == ZV_FORMAT_EXTENT  ? ZV_EXTENT
                    : format == ZV_FORMAT_LARGE ? ZV_LARGE
                                                : 0;
  out_path_ = out_path;
  std::string folder, name;
  split_path(out_path, folder, name);
  // 100 bytes of OUT's name leave room for our suffix and the core's
  // ".zvtmp.PID.N" beside it within NAME_MAX (255).
  std::string stem = folder + "/." + name.substr(0, 100) + ".zvcopy-" + std::to_string(getpid());
  if (stem.size() + 16 >= sizeof g_temp_path) {
    error = "the output path is too long";
    return false;
  }
  install_handlers();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = stem + "-" + std::to_string(attempt);
    int status;
    {
      // Held until the name is known to be ours: a handler must never
      // remove a file another process made under it.
      SignalsHeld held;
      status = zv__create(candidate.c_str(), ZV_NOCLOBBER | format_flag, 0, nullptr, &id_);
      if (status == ZV_NOERR) std::memcpy(g_temp_path, candidate.c_str(), candidate.size() + 1);
    }
    if (status == ZV_NOERR) {
      temp_path_ = candidate;
      zvsetfill(id_, ZV_NOFILL);
      return true;
    }
    if (status != ZV_EEXIST) {
      error = std::string("cannot create a file in ") + folder + ": " + zvstrerror(status);
      if (status == ZV_EIO && access(folder.c_str(), W_OK) != 0) error = system_reason(error);
      return false;
    }
  }
  error = "cannot find a free temporary name in " + folder;
  return false;
}

bool StagedOutput::commit(std::string& error) {
  int id = id_;
  id_ = -1;
  bool synced = zvsync(id) != -1;
  int sync_status = zverr;
  if (zvclose(id) == -1 || !synced) {
    error = std::string("cannot finish the output: ") + zvstrerror(synced ? zverr : sync_status);
    return false;
  }
  // An existing OUT keeps its permission bits.
  struct stat existing;
  if (stat(out_path_.c_str(), &existing) == 0) chmod(temp_path_.c_str(), existing.st_mode & 07777);
  {
    SignalsHeld held;
    if (rename(temp_path_.c_str(), out_path_.c_str()) != 0) {
      error = system_reason("cannot rename the finished copy to " + out_path_);
      return false;
    }
    g_temp_path[0] = '\0';
    temp_path_.clear();
  }
  std::string folder, name;
  split_path(out_path_, folder, name);
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd == -1 || fsync(fd) != 0) {
    error = system_reason("cannot sync the folder " + folder);
    if (fd != -1) close(fd);
    return false;
  }
  close(fd);
  return true;
}

void StagedOutput::discard() {
  if (id_ != -1) zvabort(id_);
  id_ = -1;
  if (temp_path_.empty()) return;
  SignalsHeld held;
  unlink(temp_path_.c_str());
  g_temp_path[0] = '\0';
  temp_path_.clear();
}

}  // namespace zvcopy
