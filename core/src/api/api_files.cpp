// Opening, creating, modes and the file as a whole.
#include <zarvo.h>

#include "api/call.h"
#include "api/too_big_hint.h"

using namespace zarvo::internal;

namespace {

// A null hint or a hint of 0 selects the default size; other values are clamped to the minimum and
// maximum. The size chosen is written back through hint, so the caller's variable changes even if
// the open or create then fails.
size_t ChooseBufferSize(unsigned int* hint) {
  size_t size = kDefaultBufferSize;
  if (hint != nullptr && *hint != 0) {
    size = *hint;
    if (size < kMinBufferSize) size = kMinBufferSize;
    if (size > kMaxBufferSize) size = kMaxBufferSize;
  }
  if (hint != nullptr) *hint = static_cast<unsigned int>(size);
  return size;
}

// Takes over the file and gives it an id. If Add fails, file must still own the object, since the
// branch below aborts it and reads its path. Returns the status itself, unlike the calls that
// return what Fail gives.
int Register(const char* routine, std::unique_ptr<OpenFile> file, int* id) {
  int status = StatusOf([&] { return Registry::Instance().Add(&file, id); });
  if (status != ZV_NOERR) {
    StatusOf([&] { return file->Abort(); });
    Fail(routine, status, file->path().c_str());
    return status;
  }
  return ZV_NOERR;
}

// Closes or aborts: the id is gone whatever the outcome, except where the
// processes of a group do not all leave alike (the file stays open then).
int Finish(const char* routine, int id, bool abort) {
  std::unique_ptr<OpenFile> file;
  int status = StatusOf([&] {
    OpenFile* open = Registry::Instance().Find(id);
    // Asked while the file is still registered: a refusal returns before Take, so the id stays
    // valid for another attempt. An unknown id skips the question and gets ZV_EBADID from the
    // empty Take.
    const int agreed = open ? open->AgreeToLeave(abort) : ZV_NOERR;
    if (agreed != ZV_NOERR) return agreed;
    file = Registry::Instance().Take(id);
    if (!file) return ZV_EBADID;
    return abort ? file->Abort() : file->Close();
  });
  // An empty file here means that nothing was taken from the registry: the id was unknown or the
  // group refused. Neither case closed a file, so no path is given.
  if (!file) return Fail(routine, status, nullptr);
  if (status != ZV_NOERR) {
    // The file is closed before the report, which may exit.
    std::string path;
    // The path is copied while the object still exists, because the reset below destroys the
    // string it comes from.
    StatusOf([&] {
      path = file->path();
      return ZV_NOERR;
    });
    file.reset();
    return Fail(routine, status, path.c_str());
  }
  return 0;
}

}  // namespace

extern "C" {

int zv__open(const char* path, int mode, unsigned int* hint, int* id) {
  // Checked before ChooseBufferSize, so a rejected call leaves *hint alone. ZV_LARGE and ZV_EXTENT
  // are accepted here but set no option; only ZV_WRITE changes how the file is opened.
  if (path == nullptr || id == nullptr || (mode & ~(ZV_WRITE | ZV_LARGE | ZV_EXTENT)) != 0) {
    Fail("zvopen", ZV_EINVAL, path);
    return ZV_EINVAL;
  }
  OpenOptions options;
  options.writable = (mode & ZV_WRITE) != 0;
  options.buffer_size = ChooseBufferSize(hint);
  std::unique_ptr<OpenFile> file;
  int status = StatusOf([&] { return OpenFile::Open(path, options, &file); });
  if (status != ZV_NOERR) {
    Fail("zvopen", status, path);
    return status;
  }
  return Register("zvopen", std::move(file), id);
}

int zv__create(const char* path, int mode, size_t initial_size, unsigned int* hint, int* id) {
  // ZV_WRITE is accepted but sets no option; the other three flags each set one.
  if (path == nullptr || id == nullptr ||
      (mode & ~(ZV_WRITE | ZV_NOCLOBBER | ZV_LARGE | ZV_EXTENT)) != 0) {
    Fail("zvcreate", ZV_EINVAL, path);
    return ZV_EINVAL;
  }
  CreateOptions options;
  options.no_clobber = (mode & ZV_NOCLOBBER) != 0;
  options.large = (mode & ZV_LARGE) != 0;
  options.extent = (mode & ZV_EXTENT) != 0;
  options.header_reserve = initial_size;
  options.buffer_size = ChooseBufferSize(hint);
  std::unique_ptr<OpenFile> file;
  int status = StatusOf([&] { return OpenFile::Create(path, options, &file); });
  if (status != ZV_NOERR) {
    Fail("zvcreate", status, path);
    return status;
  }
  return Register("zvcreate", std::move(file), id);
}

int zv_inq_format(int id, int* format) {
  return WithFile("zv_inq_format", id, [&](OpenFile& f) {
    if (format == nullptr) return ZV_EINVAL;
    *format = f.schema().format;
    return ZV_NOERR;
  });
}

int zvredef(int id) {
  return WithFile("zvredef", id, [](OpenFile& f) { return f.Redef(); });
}

int zvendef(int id) {
  return WithFile(
      "zvendef", id, [](OpenFile& f) { return f.Endef(); },
      [](const OpenFile& f, int status) {
        // Only ZV_ETOOBIG has a hint, worked out from the schema as it stands after the failed
        // Endef.
        return status == ZV_ETOOBIG ? TooBigHint(f.schema(), nullptr) : nullptr;
      });
}

int zvsync(int id) {
  return WithFile("zvsync", id, [](OpenFile& f) { return f.Sync(); });
}

int zvabort(int id) { return Finish("zvabort", id, true); }

int zvclose(int id) { return Finish("zvclose", id, false); }

int zvsetfill(int id, int fillmode) {
  int previous = -1;
  int r = WithFile("zvsetfill", id, [&](OpenFile& f) { return f.SetFill(fillmode, &previous); });
  // The old fill mode is returned only on success, so -1 tells the caller that the call failed.
  return r == -1 ? -1 : previous;
}

int zvinquire(int id, int* ndims, int* nvars, int* ngatts, int* recdim) {
  return WithFile("zvinquire", id, [&](OpenFile& f) {
    const Schema& s = f.schema();
    if (ndims) *ndims = static_cast<int>(s.dims.size());
    if (nvars) *nvars = static_cast<int>(s.vars.size());
    if (ngatts) *ngatts = s.gatts.size();
    if (recdim) *recdim = s.recdim;
    return ZV_NOERR;
  });
}

}  // extern "C"
