// zarvo.hpp - the object interface of zarvo.
//
// Concept.  A ZvFile is the handle of one data file.  It owns one ZvDim per
// dimension and one ZvVar per variable, plus a hidden variable object with id
// -1 (the global holder) that carries the file's global attributes.  Callers
// get plain pointers to these objects and never delete them.  Whatever a
// query hands out new -- value buffers (ZvValues...), attribute handles
// (ZvAtt), edge arrays, texts -- belongs to the caller, who deletes it
// (arrays with delete[]).
//
// Shape information (types, dimensions, lengths, counts) is asked of the
// core library on every call and never cached; only names are held in the
// objects.  Operations never throw of their own accord: failure is a result
// of 0, null, -1 or zvTypeNone.  Only std::bad_alloc passes through.
//
// Define and data mode are switched for the caller: definitions, attribute
// writes and removals, and renames to a longer name switch the file to
// define mode; hyperslab put/get, put_rec, get_index and ZvFile::sync switch
// it to data mode.  Nothing switches back on its own.
//
// Thread safety.  A file and all its objects belong to one thread at a
// time.  Value buffers share nothing and may be used from any thread.  The
// core's option word is process-wide (its last-error word is per thread);
// ZvError scopes on different threads interfere through it.  The ZvFile constructor
// runs under such a scope of its own: construct files on one thread at a
// time, and not while another thread relies on the option word.
//
// Element types: zvbyte is unsigned 8-bit, char 8-bit, short 16-bit, int and
// zvlong 32-bit.  C++ long is 64 bits on this platform and is stored in files
// as the 32-bit int type: a long value outside the 32-bit range is refused
// on writes (nothing is written) and the int-typed conversions give
// zvFillInt for it.
#ifndef ZARVO_HPP
#define ZARVO_HPP

#include <iosfwd>
#include <vector>

// ---------------------------------------------------------------- types

enum ZvType : int {
  zvTypeNone = 0,
  zvTypeByte = 1,
  zvTypeChar = 2,
  zvTypeShort = 3,
  zvTypeInt = 4,
  zvTypeFloat = 5,
  zvTypeDouble = 6
};

typedef unsigned char zvbyte;
typedef int zvlong;

// What an unwritten value reads as, and what a conversion that does not fit
// its target yields.
inline constexpr zvbyte zvFillByte = 129;
inline constexpr char zvFillChar = 0;
inline constexpr short zvFillShort = -32767;
inline constexpr int zvFillInt = -2147483647;
inline constexpr float zvFillFloat = 9.969209968386869e36f;
inline constexpr double zvFillDouble = 9.969209968386869e36;

// The element types of the typed families, in declaration order.
#define ZV_ELEMENT_TYPES(X) X(zvbyte) X(char) X(short) X(int) X(long) X(float) X(double)

class ZvFile;
class ZvDim;
class ZvVar;
class ZvAtt;
class ZvValues;

// ---------------------------------------------------------------- errors

// ZvError sets the core's option word for the lifetime of one object and,
// when it dies, puts back both the option word and the last-error word as it
// found them.  Scopes nest like a stack.
class ZvError {
 public:
  enum Behavior : int {
    zvBehaviorClear = 0,    // quiet: failures show only in results
    zvBehaviorVerbose = 1,  // one line on standard error per failure
    zvBehaviorFatal = 2,    // exit(1) on a failure
    zvBehaviorDefault = 3   // verbose and fatal
  };

  ZvError(Behavior behavior = zvBehaviorDefault);
  virtual ~ZvError();
  ZvError(const ZvError&) = delete;
  ZvError& operator=(const ZvError&) = delete;

  // The current value of the calling thread's last-error word.
  int get_err();

 private:
  int saved_options;
  int saved_error;
};

// ---------------------------------------------------------------- values

// A block of values of one element type, owned by the buffer.  Element n
// converts to every element type (a value that does not fit yields the
// target's fill value) and to text; render() writes all elements.
class ZvValues {
 public:
  ZvValues();
  ZvValues(ZvType type, long count);
  virtual ~ZvValues();

  virtual long num();
  virtual std::ostream& render(std::ostream& os) = 0;
  virtual void* base() const = 0;
  virtual int bytes_for_one() const = 0;
  virtual zvbyte as_zvbyte(long n) const = 0;
  virtual char as_char(long n) const = 0;
  virtual short as_short(long n) const = 0;
  virtual int as_int(long n) const = 0;
  virtual zvlong as_zvlong(long n) const = 0;
  virtual long as_long(long n) const = 0;
  virtual float as_float(long n) const = 0;
  virtual double as_double(long n) const = 0;
  // A new text (delete[] it): the number, or for the 8-bit classes the text
  // from element n up to the first NUL.
  virtual char* as_string(long n) const = 0;

 protected:
  ZvValues(const ZvValues&) = default;
  ZvValues& operator=(const ZvValues&) = default;

  ZvType value_type;
  long count;
};

// Writes the buffer as render() does.
std::ostream& operator<<(std::ostream& os, const ZvValues& values);

// The storage and conversions shared by the eight buffer classes; T is the
// element type.  Use the concrete classes below.
template <class T>
class ZvValuesOf : public ZvValues {
 public:
  std::ostream& render(std::ostream& os) override;
  void* base() const override;
  int bytes_for_one() const override;
  zvbyte as_zvbyte(long n) const override;
  char as_char(long n) const override;
  short as_short(long n) const override;
  int as_int(long n) const override;
  zvlong as_zvlong(long n) const override;
  long as_long(long n) const override;
  float as_float(long n) const override;
  double as_double(long n) const override;
  char* as_string(long n) const override;

 protected:
  ZvValuesOf();
  explicit ZvValuesOf(long n);
  ZvValuesOf(long n, const T* src);
  ZvValuesOf(const ZvValuesOf& other);
  // Only the concrete classes assign (deeply); a copy of the pointer here
  // would release the array twice.
  ZvValuesOf& operator=(const ZvValuesOf&) = delete;
  ~ZvValuesOf() override;
  void assign(const ZvValuesOf& other);
  int holds_fill() const;

  T* data;
};

extern template class ZvValuesOf<zvbyte>;
extern template class ZvValuesOf<char>;
extern template class ZvValuesOf<short>;
extern template class ZvValuesOf<int>;
extern template class ZvValuesOf<long>;
extern template class ZvValuesOf<float>;
extern template class ZvValuesOf<double>;

// The eight buffer classes: one per element type, ZvValues_int and
// ZvValues_zvlong sharing the 32-bit int element.  Each has a default
// constructor (no elements, null data), a sized one (elements left
// uninitialised), a filling one, deep copy and assignment, and invalid():
// 1 when some element equals the class's fill value.
#define ZV_DECLARE_VALUES_CLASS(NAME, T)        \
  class NAME : public ZvValuesOf<T> {           \
   public:                                      \
    NAME();                                     \
    explicit NAME(long n);                      \
    NAME(long n, const T* src);                 \
    NAME(const NAME& other);                    \
    ~NAME() override;                           \
    virtual NAME& operator=(const NAME& other); \
    virtual int invalid() const;                \
  };
#define ZV_VALUES_CLASSES(X) \
  X(ZvValues_zvbyte, zvbyte) \
  X(ZvValues_char, char)     \
  X(ZvValues_short, short)   \
  X(ZvValues_int, int)       \
  X(ZvValues_zvlong, zvlong) \
  X(ZvValues_long, long)     \
  X(ZvValues_float, float)   \
  X(ZvValues_double, double)
ZV_VALUES_CLASSES(ZV_DECLARE_VALUES_CLASS)
#undef ZV_DECLARE_VALUES_CLASS

// ---------------------------------------------------------------- typed base

// The common base of variables and attributes: one virtual interface, the
// nine single-element conversions (each reads all values, converts element
// n, and throws the rest away), and the factory of value buffers.
class ZvTypedComponent {
 public:
  virtual const char* name() const = 0;
  virtual ZvType type() const = 0;
  virtual unsigned int is_valid() const = 0;
  virtual long num_vals() const = 0;
  virtual unsigned int rename(const char* newname) = 0;
  virtual ZvValues* values() const = 0;
  // When no values can be read, the numeric conversions give the target's
  // fill value and as_string a new empty text.
  virtual zvbyte as_zvbyte(long n) const;
  virtual char as_char(long n) const;
  virtual short as_short(long n) const;
  virtual int as_int(long n) const;
  virtual zvlong as_zvlong(long n) const;
  virtual long as_long(long n) const;
  virtual float as_float(long n) const;
  virtual double as_double(long n) const;
  virtual char* as_string(long n) const;

 protected:
  explicit ZvTypedComponent(ZvFile* owner);
  ~ZvTypedComponent() = default;
  ZvTypedComponent(const ZvTypedComponent&) = delete;
  ZvTypedComponent& operator=(const ZvTypedComponent&) = delete;

  // A new, unfilled buffer of n elements (n < 1: num_vals()) of the class
  // that holds this component's type: byte and char give ZvValues_char, int
  // gives ZvValues_int; null for a type outside 1 to 6.
  virtual ZvValues* make_buffer(long n) const;

  ZvFile* owner;
};

// ---------------------------------------------------------------- file

// The handle of one open data file.
//
// Construction, by file mode (the last argument chooses the format):
//   zvOpenWithFormat    open an existing file read-only
//   zvOpenMode1         open an existing file for reading and writing
//   zvCreateWithFormat  create, replacing an existing file; zvFormatCode2
//                       selects the large (64-bit) format
//   zvCreateMode4       create, refusing a path that exists
// A created file starts in define mode, an opened one in data mode.  hint
// points at the I/O buffer size wanted (0: the library chooses; the size
// chosen is written back); initial_size reserves header space on create.
// A failed open shows only as is_valid() 0; open_status() says why.
class ZvFile {
 public:
  enum FileMode : int {
    zvOpenWithFormat = 0,
    zvOpenMode1 = 1,
    zvCreateWithFormat = 2,
    zvCreateMode4 = 3
  };
  enum FileFormat : int {
    zvFormatCode1 = 0,  // compact: 32-bit offsets
    zvFormatCode2 = 1,  // large: 64-bit offsets and sizes
    zvFormatCode3 = 2,
    zvFormatCode4 = 3,
    zvFormatOther = 4
  };
  enum FillMode : int { zvFillModeInitial = 0, zvFillModeOn = 0, zvFillModeOff = 1 };

  ZvFile(const char* path, FileMode mode = zvOpenWithFormat, unsigned int* hint = nullptr,
         unsigned int initial_size = 0, FileFormat format = zvFormatCode1);
  virtual ~ZvFile();
  ZvFile(const ZvFile&) = delete;
  ZvFile& operator=(const ZvFile&) = delete;

  unsigned int is_valid() const;
  int id() const;
  // The core's status of the open or create: 0 when it worked.
  int open_status() const;

  int num_dims() const;
  int num_vars() const;
  int num_atts() const;
  ZvDim* get_dim(int id) const;
  ZvVar* get_var(int id) const;
  ZvDim* get_dim(const char* name) const;
  ZvVar* get_var(const char* name) const;
  ZvDim* rec_dim() const;

  // Definitions (switch to define mode).  A definition the core refuses
  // still returns an object, with id -1 and is_valid() 0.
  ZvDim* add_dim(const char* name, long size);
  ZvDim* add_dim(const char* name);  // the record dimension
  ZvVar* add_var(const char* name, ZvType type, const ZvDim* d0 = nullptr,
                 const ZvDim* d1 = nullptr, const ZvDim* d2 = nullptr, const ZvDim* d3 = nullptr,
                 const ZvDim* d4 = nullptr);
  ZvVar* add_var(const char* name, ZvType type, int count, const ZvDim** dims);

  // Global attributes, written as ZvVar::add_att writes them.
#define ZV_DECLARE_ADD_ATT(T)                      \
  unsigned int add_att(const char* name, T value); \
  unsigned int add_att(const char* name, int n, const T* values);
  ZV_ELEMENT_TYPES(ZV_DECLARE_ADD_ATT)
#undef ZV_DECLARE_ADD_ATT
  unsigned int add_att(const char* name, const char* text);
  ZvAtt* get_att(const char* name) const;
  ZvAtt* get_att(int n) const;

  unsigned int define_mode();
  unsigned int data_mode();
  unsigned int set_fill(FillMode mode);
  FillMode get_fill() const;
  FileFormat get_format() const;
  unsigned int sync();
  unsigned int close();
  unsigned int abort();

 private:
  friend class ZvDim;
  friend class ZvVar;
  friend class ZvAtt;
  friend struct ZvFileInternals;

  int file_id;
  int defining;
  FillMode fill_mode;
  ZvDim** dim_table;
  ZvVar** var_table;
  ZvVar* global_var;
  int status;
  // Objects displaced from the tables (refused definitions, sync
  // replacements) that callers may still hold; released at close.
  std::vector<ZvDim*> retired_dims;
  std::vector<ZvVar*> retired_vars;
};

// ---------------------------------------------------------------- dimension

// One dimension of an open file: its id and a copy of its name.  Size and
// the unlimited property are asked of the core at every call.
class ZvDim {
 public:
  const char* name() const;
  long size() const;
  unsigned int is_unlimited() const;
  unsigned int is_valid() const;
  int id() const;
  unsigned int rename(const char* newname);
  unsigned int sync();

 private:
  friend class ZvFile;
  friend struct ZvFileInternals;

  ZvDim(ZvFile* owner, int id);
  ZvDim(ZvFile* owner, const char* name, long size);
  virtual ~ZvDim();
  ZvDim(const ZvDim&) = delete;
  ZvDim& operator=(const ZvDim&) = delete;

  ZvFile* owner;
  int dim_id;
  char* dim_name;
};

// ---------------------------------------------------------------- variable

// One variable of an open file.  It carries a cursor (corner) naming where
// the next hyperslab starts, and a current record per dimension.
class ZvVar : public ZvTypedComponent {
 public:
  const char* name() const override;
  ZvType type() const override;
  unsigned int is_valid() const override;
  long num_vals() const override;
  unsigned int rename(const char* newname) override;
  ZvValues* values() const override;

  int id() const;
  int num_dims() const;
  ZvDim* get_dim(int i) const;
  long* edges() const;  // new array of num_dims() lengths; delete[] it
  int num_atts() const;
  unsigned int sync();

  // Attributes.  The single-value forms write one element of the argument's
  // own type; the text form writes strlen(text) chars, no terminator; int
  // and long both write the 32-bit int type.
#define ZV_DECLARE_ADD_ATT(T)                      \
  unsigned int add_att(const char* name, T value); \
  unsigned int add_att(const char* name, int n, const T* values);
  ZV_ELEMENT_TYPES(ZV_DECLARE_ADD_ATT)
#undef ZV_DECLARE_ADD_ATT
  unsigned int add_att(const char* name, const char* text);
  ZvAtt* get_att(const char* name) const;  // new handle or null
  ZvAtt* get_att(int n) const;             // new handle or null

  // Hyperslab transfer at the cursor, one overload per element type; the
  // variable's type must match T exactly (int and long both need int).
  // Five-edge forms: an edge of 0 ends the list.  Array forms: num_dims()
  // edges.  set_cur: a position of -1 ends the list; the rest become 0.
#define ZV_DECLARE_TRANSFER(T)                                                                    \
  unsigned int put(const T* values, long e0, long e1 = 0, long e2 = 0, long e3 = 0, long e4 = 0); \
  unsigned int put(const T* values, const long* edges);                                           \
  unsigned int get(T* values, long e0, long e1 = 0, long e2 = 0, long e3 = 0, long e4 = 0) const; \
  unsigned int get(T* values, const long* edges) const;
  ZV_ELEMENT_TYPES(ZV_DECLARE_TRANSFER)
#undef ZV_DECLARE_TRANSFER
  unsigned int set_cur(long c0 = -1, long c1 = -1, long c2 = -1, long c3 = -1, long c4 = -1);
  unsigned int set_cur(long* positions);
  // set_cur(0) would otherwise be ambiguous: 0 is also a null long*.
  unsigned int set_cur(int c0) { return set_cur(static_cast<long>(c0)); }

  // Records: the block in which one dimension is fixed at one index.  Forms
  // without a dimension use the variable's first dimension; forms without a
  // record number use the current record (set_rec).
  void set_rec(ZvDim* dim, long rec);
  void set_rec(long rec);
  long rec_size(ZvDim* dim);
  long rec_size();
  ZvValues* get_rec(ZvDim* dim, long rec);
  ZvValues* get_rec(long rec);
  ZvValues* get_rec();
#define ZV_DECLARE_RECORDS(T)                                  \
  unsigned int put_rec(ZvDim* dim, const T* values, long rec); \
  unsigned int put_rec(const T* values, long rec);             \
  unsigned int put_rec(ZvDim* dim, const T* values);           \
  unsigned int put_rec(const T* values);                       \
  long get_index(ZvDim* dim, const T* key);                    \
  long get_index(const T* key);
  ZV_ELEMENT_TYPES(ZV_DECLARE_RECORDS)
#undef ZV_DECLARE_RECORDS

 private:
  friend class ZvFile;
  friend class ZvAtt;
  friend struct ZvFileInternals;
  friend struct ZvVarInternals;

  ZvVar(ZvFile* owner, int id);
  virtual ~ZvVar();
  void alloc_cursors();
  char* att_name_at(int n) const;
  int dim_position(ZvDim* dim);

  int var_id;
  long* corner;
  char* var_name;
  long* rec_index;
  bool global_holder;  // the file's holder of global attributes
};

// ---------------------------------------------------------------- attribute

// A handle on one attribute of a variable or of the file, addressed by
// (file, variable, name) at every call; the caller owns and deletes it.
class ZvAtt : public ZvTypedComponent {
 public:
  const char* name() const override;
  ZvType type() const override;
  unsigned int is_valid() const override;
  long num_vals() const override;
  unsigned int rename(const char* newname) override;
  ZvValues* values() const override;
  unsigned int remove();

  virtual ~ZvAtt();

 private:
  friend class ZvVar;
  friend struct ZvVarInternals;

  ZvAtt(ZvFile* owner, ZvVar* var, const char* name);

  ZvVar* owner_var;
  char* att_name;
};

#endif  // ZARVO_HPP
