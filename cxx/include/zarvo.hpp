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

class ZvFile;
class ZvDim;
class ZvVar;
class ZvAtt;
class ZvValues;

// The library's internals, which reach the private members below.
namespace zarvo::cxx {
struct FileInternals;
struct VarInternals;
}  // namespace zarvo::cxx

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

  // Saves both words, then sets the option word to `behavior`.
  ZvError(Behavior behavior = zvBehaviorDefault);
  // Puts both words back as the constructor found them.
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
  // No type and no elements; (type, count) sets the tag and the count only,
  // for the subclasses, which own the storage.
  ZvValues();
  ZvValues(ZvType type, long count);
  virtual ~ZvValues();

  // The number of elements.
  virtual long num();
  // Writes every element to os and returns os: the elements separated by
  // ", " as the stream writes their type (a zvbyte as a character; float
  // with 7, double with 15 significant digits); a char buffer as one text in
  // double quotes, without its trailing NULs.
  virtual std::ostream& render(std::ostream& os) = 0;
  // The element array, owned by the buffer (null in a default-constructed
  // one); the core fills a buffer through it.
  virtual void* base() const = 0;
  // The core's length in bytes of one element of the buffer's type.
  virtual int bytes_for_one() const = 0;
  // Element n (0 to num() - 1; not checked) converted to the target type.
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
  // A deep copy of other; on a failed allocation this buffer is unchanged.
  void assign(const ZvValuesOf& other);
  // 1 when some element equals the element type's fill value, else 0.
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
class ZvValues_zvbyte : public ZvValuesOf<zvbyte> {
 public:
  ZvValues_zvbyte();
  explicit ZvValues_zvbyte(long n);
  ZvValues_zvbyte(long n, const zvbyte* src);
  ZvValues_zvbyte(const ZvValues_zvbyte& other);
  ~ZvValues_zvbyte() override;
  virtual ZvValues_zvbyte& operator=(const ZvValues_zvbyte& other);
  virtual int invalid() const;
};

class ZvValues_char : public ZvValuesOf<char> {
 public:
  ZvValues_char();
  explicit ZvValues_char(long n);
  ZvValues_char(long n, const char* src);
  ZvValues_char(const ZvValues_char& other);
  ~ZvValues_char() override;
  virtual ZvValues_char& operator=(const ZvValues_char& other);
  virtual int invalid() const;
};

class ZvValues_short : public ZvValuesOf<short> {
 public:
  ZvValues_short();
  explicit ZvValues_short(long n);
  ZvValues_short(long n, const short* src);
  ZvValues_short(const ZvValues_short& other);
  ~ZvValues_short() override;
  virtual ZvValues_short& operator=(const ZvValues_short& other);
  virtual int invalid() const;
};

class ZvValues_int : public ZvValuesOf<int> {
 public:
  ZvValues_int();
  explicit ZvValues_int(long n);
  ZvValues_int(long n, const int* src);
  ZvValues_int(const ZvValues_int& other);
  ~ZvValues_int() override;
  virtual ZvValues_int& operator=(const ZvValues_int& other);
  virtual int invalid() const;
};

class ZvValues_zvlong : public ZvValuesOf<zvlong> {
 public:
  ZvValues_zvlong();
  explicit ZvValues_zvlong(long n);
  ZvValues_zvlong(long n, const zvlong* src);
  ZvValues_zvlong(const ZvValues_zvlong& other);
  ~ZvValues_zvlong() override;
  virtual ZvValues_zvlong& operator=(const ZvValues_zvlong& other);
  virtual int invalid() const;
};

class ZvValues_long : public ZvValuesOf<long> {
 public:
  ZvValues_long();
  explicit ZvValues_long(long n);
  ZvValues_long(long n, const long* src);
  ZvValues_long(const ZvValues_long& other);
  ~ZvValues_long() override;
  virtual ZvValues_long& operator=(const ZvValues_long& other);
  virtual int invalid() const;
};

class ZvValues_float : public ZvValuesOf<float> {
 public:
  ZvValues_float();
  explicit ZvValues_float(long n);
  ZvValues_float(long n, const float* src);
  ZvValues_float(const ZvValues_float& other);
  ~ZvValues_float() override;
  virtual ZvValues_float& operator=(const ZvValues_float& other);
  virtual int invalid() const;
};

class ZvValues_double : public ZvValuesOf<double> {
 public:
  ZvValues_double();
  explicit ZvValues_double(long n);
  ZvValues_double(long n, const double* src);
  ZvValues_double(const ZvValues_double& other);
  ~ZvValues_double() override;
  virtual ZvValues_double& operator=(const ZvValues_double& other);
  virtual int invalid() const;
};

// ---------------------------------------------------------------- typed base

// The common base of variables and attributes: one virtual interface, the
// nine single-element conversions (each reads all values, converts element
// n, and throws the rest away), and the factory of value buffers.
class ZvTypedComponent {
 public:
  // The name the object holds (owned by it; null when unknown).
  virtual const char* name() const = 0;
  // The type asked of the core; zvTypeNone when it cannot say.
  virtual ZvType type() const = 0;
  virtual unsigned int is_valid() const = 0;  // 1 or 0
  // The number of values; 0 when the core cannot say.
  virtual long num_vals() const = 0;
  // 1 when the core renamed it (the held name follows), else 0.
  virtual unsigned int rename(const char* newname) = 0;
  // All values in a new buffer (the caller deletes it), or null.
  virtual ZvValues* values() const = 0;
  // Element n of values(), converted.  When no values can be read, the
  // numeric conversions give the target's fill value and as_string a new
  // empty text; as_string's text is the caller's (delete[] it).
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

  unsigned int is_valid() const;  // 1 while the file is open
  int id() const;                 // the core's id; -1 when not open
  // The core's status of the open or create: 0 when it worked.
  int open_status() const;

  // Counts asked of the core at each call; 0 when the file is not open.
  int num_dims() const;
  int num_vars() const;
  int num_atts() const;  // global attributes
  // Lookups.  The objects belong to the file and live until close; null for
  // an id out of range, an unknown name or a file that is not open.
  ZvDim* get_dim(int id) const;
  ZvVar* get_var(int id) const;
  ZvDim* get_dim(const char* name) const;
  ZvVar* get_var(const char* name) const;
  ZvDim* rec_dim() const;  // null when the file has no record dimension

  // Definitions (switch to define mode).  The objects belong to the file;
  // null when the file is not open or the switch fails (and from the array
  // form for a negative count or a null dimension).  A definition the core
  // refuses still returns an object, with id -1 and is_valid() 0.
  ZvDim* add_dim(const char* name, long size);
  ZvDim* add_dim(const char* name);  // the record dimension
  ZvVar* add_var(const char* name, ZvType type, const ZvDim* d0 = nullptr,
                 const ZvDim* d1 = nullptr, const ZvDim* d2 = nullptr, const ZvDim* d3 = nullptr,
                 const ZvDim* d4 = nullptr);
  ZvVar* add_var(const char* name, ZvType type, int count, const ZvDim** dims);

  // Global attributes, written as ZvVar::add_att writes them (1 or 0; 0
  // when the file is not open).  get_att: a new handle that the caller
  // deletes, or null.
  unsigned int add_att(const char* name, zvbyte value);
  unsigned int add_att(const char* name, char value);
  unsigned int add_att(const char* name, short value);
  unsigned int add_att(const char* name, int value);
  unsigned int add_att(const char* name, long value);
  unsigned int add_att(const char* name, float value);
  unsigned int add_att(const char* name, double value);
  unsigned int add_att(const char* name, int n, const zvbyte* values);
  unsigned int add_att(const char* name, int n, const char* values);
  unsigned int add_att(const char* name, int n, const short* values);
  unsigned int add_att(const char* name, int n, const int* values);
  unsigned int add_att(const char* name, int n, const long* values);
  unsigned int add_att(const char* name, int n, const float* values);
  unsigned int add_att(const char* name, int n, const double* values);
  unsigned int add_att(const char* name, const char* text);
  ZvAtt* get_att(const char* name) const;
  ZvAtt* get_att(int n) const;

  // The mode switches: 1 when the file is in that mode afterwards, 0 when it
  // is not open or the core refuses.
  unsigned int define_mode();
  unsigned int data_mode();
  // 1 when the core takes the fill mode (get_fill then reports it), else 0.
  unsigned int set_fill(FillMode mode);
  FillMode get_fill() const;      // the mode last taken; zvFillModeInitial at first
  FileFormat get_format() const;  // zvFormatOther when the core cannot say
  // Switches to data mode, flushes, and brings the objects up to date with
  // dimensions and variables that other handles added: 1, or 0 when the
  // file is not open or the switch or the flush fails.
  unsigned int sync();
  // Deletes every dimension and variable object (pointers to them die),
  // detaches the attribute handles given out (their members then fail) and
  // closes the core file.  1 when the core closed it; 0 when the file was
  // not open or the core's close failed (the file is not open either way).
  unsigned int close();
  // Closes the core file and discards what was not committed: 1, and the
  // file is no longer open; 0 when the core's abort fails.  The objects go
  // at close or destruction.
  unsigned int abort();

 private:
  friend class ZvDim;
  friend class ZvVar;
  friend class ZvAtt;
  friend struct zarvo::cxx::FileInternals;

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
  // The attribute handles given out and not yet deleted; close detaches
  // them, since they belong to the caller and may outlive the file.
  std::vector<ZvAtt*> live_atts;
};

// ---------------------------------------------------------------- dimension

// One dimension of an open file: its id and a copy of its name.  Size and
// the unlimited property are asked of the core at every call.
class ZvDim {
 public:
  const char* name() const;           // owned by the dimension; null when unknown
  long size() const;                  // the current length; 0 when the core cannot say
  unsigned int is_unlimited() const;  // 1 for the record dimension, else 0
  unsigned int is_valid() const;      // 1 while the file is open and the id is known
  int id() const;                     // -1 for a definition the core refused
  // 1 when the core renamed it (the held name follows), else 0; a longer
  // name switches to define mode.
  unsigned int rename(const char* newname);
  // Reads the name again: 1, or 0 (and no name) when the core does not know
  // the dimension.
  unsigned int sync();

 private:
  friend class ZvFile;
  friend struct zarvo::cxx::FileInternals;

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

  int id() const;               // -1 for a refused definition and the global holder
  int num_dims() const;         // 0 when the core cannot say
  ZvDim* get_dim(int i) const;  // the file's object of dimension i, or null
  long* edges() const;          // new array of num_dims() lengths; delete[] it
  int num_atts() const;         // 0 when the core cannot say
  // Reads the name again and sets both cursors back to 0: 1, or 0 (and no
  // name) when the core does not know the variable.
  unsigned int sync();

  // Attributes.  The single-value forms write one element of the argument's
  // own type; the text form writes strlen(text) chars, no terminator; int
  // and long both write the 32-bit int type.  Each switches to define mode
  // and returns 1 when the core wrote the attribute, else 0.  get_att: a new
  // handle that the caller deletes, or null when there is no such attribute.
  unsigned int add_att(const char* name, zvbyte value);
  unsigned int add_att(const char* name, char value);
  unsigned int add_att(const char* name, short value);
  unsigned int add_att(const char* name, int value);
  unsigned int add_att(const char* name, long value);
  unsigned int add_att(const char* name, float value);
  unsigned int add_att(const char* name, double value);
  unsigned int add_att(const char* name, int n, const zvbyte* values);
  unsigned int add_att(const char* name, int n, const char* values);
  unsigned int add_att(const char* name, int n, const short* values);
  unsigned int add_att(const char* name, int n, const int* values);
  unsigned int add_att(const char* name, int n, const long* values);
  unsigned int add_att(const char* name, int n, const float* values);
  unsigned int add_att(const char* name, int n, const double* values);
  unsigned int add_att(const char* name, const char* text);
  ZvAtt* get_att(const char* name) const;  // new handle or null
  ZvAtt* get_att(int n) const;             // new handle or null

  // Hyperslab transfer at the cursor, one overload per element type; the
  // variable's type must match T exactly (int and long both need int).
  // Each switches to data mode and returns 1 when the core moved the
  // values, else 0.  Five-edge forms: an edge of 0 ends the list.  Array
  // forms: num_dims() edges.  set_cur: a position of -1 ends the list; the
  // rest become 0; 0 for more positions than dimensions, an unknown
  // variable, or a position at or past a fixed dimension's end (the
  // positions before it are kept).
  unsigned int put(const zvbyte* values, long e0, long e1 = 0, long e2 = 0, long e3 = 0,
                   long e4 = 0);
  unsigned int put(const char* values, long e0, long e1 = 0, long e2 = 0, long e3 = 0, long e4 = 0);
  unsigned int put(const short* values, long e0, long e1 = 0, long e2 = 0, long e3 = 0,
                   long e4 = 0);
  unsigned int put(const int* values, long e0, long e1 = 0, long e2 = 0, long e3 = 0, long e4 = 0);
  unsigned int put(const long* values, long e0, long e1 = 0, long e2 = 0, long e3 = 0, long e4 = 0);
  unsigned int put(const float* values, long e0, long e1 = 0, long e2 = 0, long e3 = 0,
                   long e4 = 0);
  unsigned int put(const double* values, long e0, long e1 = 0, long e2 = 0, long e3 = 0,
                   long e4 = 0);
  unsigned int put(const zvbyte* values, const long* edges);
  unsigned int put(const char* values, const long* edges);
  unsigned int put(const short* values, const long* edges);
  unsigned int put(const int* values, const long* edges);
  unsigned int put(const long* values, const long* edges);
  unsigned int put(const float* values, const long* edges);
  unsigned int put(const double* values, const long* edges);
  unsigned int get(zvbyte* values, long e0, long e1 = 0, long e2 = 0, long e3 = 0,
                   long e4 = 0) const;
  unsigned int get(char* values, long e0, long e1 = 0, long e2 = 0, long e3 = 0, long e4 = 0) const;
  unsigned int get(short* values, long e0, long e1 = 0, long e2 = 0, long e3 = 0,
                   long e4 = 0) const;
  unsigned int get(int* values, long e0, long e1 = 0, long e2 = 0, long e3 = 0, long e4 = 0) const;
  unsigned int get(long* values, long e0, long e1 = 0, long e2 = 0, long e3 = 0, long e4 = 0) const;
  unsigned int get(float* values, long e0, long e1 = 0, long e2 = 0, long e3 = 0,
                   long e4 = 0) const;
  unsigned int get(double* values, long e0, long e1 = 0, long e2 = 0, long e3 = 0,
                   long e4 = 0) const;
  unsigned int get(zvbyte* values, const long* edges) const;
  unsigned int get(char* values, const long* edges) const;
  unsigned int get(short* values, const long* edges) const;
  unsigned int get(int* values, const long* edges) const;
  unsigned int get(long* values, const long* edges) const;
  unsigned int get(float* values, const long* edges) const;
  unsigned int get(double* values, const long* edges) const;
  unsigned int set_cur(long c0 = -1, long c1 = -1, long c2 = -1, long c3 = -1, long c4 = -1);
  unsigned int set_cur(long* positions);
  // set_cur(0) would otherwise be ambiguous: 0 is also a null long*.
  unsigned int set_cur(int c0) { return set_cur(static_cast<long>(c0)); }

  // Records: the block in which one dimension is fixed at one index.  Forms
  // without a dimension use the variable's first dimension; forms without a
  // record number use the current record (set_rec, which ignores a record
  // past a fixed dimension's end).  rec_size: the values in one record.
  // get_rec: a new buffer that the caller deletes, or null; no mode switch.
  // put_rec: 1 or 0, as put.  get_rec and put_rec move the cursor to the
  // record, get_index to the last record it read.
  void set_rec(ZvDim* dim, long rec);
  void set_rec(long rec);
  long rec_size(ZvDim* dim);
  long rec_size();
  ZvValues* get_rec(ZvDim* dim, long rec);
  ZvValues* get_rec(long rec);
  ZvValues* get_rec();
  unsigned int put_rec(ZvDim* dim, const zvbyte* values, long rec);
  unsigned int put_rec(ZvDim* dim, const char* values, long rec);
  unsigned int put_rec(ZvDim* dim, const short* values, long rec);
  unsigned int put_rec(ZvDim* dim, const int* values, long rec);
  unsigned int put_rec(ZvDim* dim, const long* values, long rec);
  unsigned int put_rec(ZvDim* dim, const float* values, long rec);
  unsigned int put_rec(ZvDim* dim, const double* values, long rec);
  unsigned int put_rec(const zvbyte* values, long rec);
  unsigned int put_rec(const char* values, long rec);
  unsigned int put_rec(const short* values, long rec);
  unsigned int put_rec(const int* values, long rec);
  unsigned int put_rec(const long* values, long rec);
  unsigned int put_rec(const float* values, long rec);
  unsigned int put_rec(const double* values, long rec);
  unsigned int put_rec(ZvDim* dim, const zvbyte* values);
  unsigned int put_rec(ZvDim* dim, const char* values);
  unsigned int put_rec(ZvDim* dim, const short* values);
  unsigned int put_rec(ZvDim* dim, const int* values);
  unsigned int put_rec(ZvDim* dim, const long* values);
  unsigned int put_rec(ZvDim* dim, const float* values);
  unsigned int put_rec(ZvDim* dim, const double* values);
  unsigned int put_rec(const zvbyte* values);
  unsigned int put_rec(const char* values);
  unsigned int put_rec(const short* values);
  unsigned int put_rec(const int* values);
  unsigned int put_rec(const long* values);
  unsigned int put_rec(const float* values);
  unsigned int put_rec(const double* values);
  // get_index: the first record equal to *key (rec_size() elements, exact
  // equality in T), or -1; switches to data mode.
  long get_index(ZvDim* dim, const zvbyte* key);
  long get_index(ZvDim* dim, const char* key);
  long get_index(ZvDim* dim, const short* key);
  long get_index(ZvDim* dim, const int* key);
  long get_index(ZvDim* dim, const long* key);
  long get_index(ZvDim* dim, const float* key);
  long get_index(ZvDim* dim, const double* key);
  long get_index(const zvbyte* key);
  long get_index(const char* key);
  long get_index(const short* key);
  long get_index(const int* key);
  long get_index(const long* key);
  long get_index(const float* key);
  long get_index(const double* key);

 private:
  friend class ZvFile;
  friend class ZvAtt;
  friend struct zarvo::cxx::FileInternals;
  friend struct zarvo::cxx::VarInternals;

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
// (file, variable, name) at every call; the caller owns and deletes it, at
// any time.  Once its file is closed or destroyed the handle is detached:
// every member but name() fails (zvTypeNone, 0, null) without a core call.
class ZvAtt : public ZvTypedComponent {
 public:
  const char* name() const override;       // owned by the handle
  ZvType type() const override;            // zvTypeNone when there is no such attribute
  unsigned int is_valid() const override;  // 1 while the attribute exists
  long num_vals() const override;          // 0 when there is no such attribute
  // 1 when the core renamed it (the handle follows), else 0; a longer name
  // switches to define mode.
  unsigned int rename(const char* newname) override;
  ZvValues* values() const override;  // a new buffer that the caller deletes, or null
  // Switches to define mode and deletes the attribute: 1, else 0.  The
  // handle stays and finds an attribute written again under its name.
  unsigned int remove();

  virtual ~ZvAtt();

 private:
  friend class ZvVar;
  friend struct zarvo::cxx::FileInternals;
  friend struct zarvo::cxx::VarInternals;

  ZvAtt(ZvFile* owner, ZvVar* var, const char* name);

  ZvVar* owner_var;
  char* att_name;
};

#endif  // ZARVO_HPP
