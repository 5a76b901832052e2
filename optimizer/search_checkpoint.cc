/*
 * Turns the state of a search into one string of bytes and back, and compares the settings stored
 * in it with those of the present run. The string holds a magic line, its total length, the
 * content and a checksum, with numbers stored lowest byte first. Writing and reading functions
 * form pairs that must handle the same fields in the same order, since no field carries a name or
 * tag. Reading works from the outside in, from magic line to length, checksum and content, and the
 * caller's checkpoint changes only after all of them have passed.
 */
#include "search_checkpoint.h"

#include <bit>
#include <cerrno>
#include <cstring>

#include "cascade_data.h"
#include "data_fingerprint.h"
#include "data_text.h"

namespace cascade {

namespace {

// Why a file was not read: the refusal of a file that is no input, otherwise
// the system's words.
std::string reason_not_read(const WholeFileRead& read) {
  // A refusal brings its own words. Otherwise errno must still be that of the failed read when
  // this is called.
  return read.refusal.empty() ? std::string(std::strerror(errno)) : read.refusal;
}

// Layout 1: NSGA-II with the classic operators, parents and children of one
// count. Layout 2: a count of children of its own (none for the adaptive
// search, whose parents are its archive), and after the history rows a word
// of flags, then the 64-bit generator's state of the textbook operators (flag
// 1) and the adaptive search's book (flag 2).
const std::string MAGIC = "ruleopt checkpoint 1\n";
// Must be as long as MAGIC, 21 bytes: the code that fills in the length and the code that finds
// the content use MAGIC.size() for both layouts.
const std::string MAGIC_EXTENDED = "ruleopt checkpoint 2\n";
constexpr size_t LENGTH_BYTES = 8;
constexpr size_t CRC_BYTES = 4;

// Builds the bytes by shifting, so a file does not depend on the byte order of the machine.
// Doubles are stored as their bit patterns and come back exactly, without rounding through text.
class Writer {
 public:
  void u32(std::uint32_t v) { unsigned_bytes(v, 4); }
  void i32(std::int32_t v) { unsigned_bytes(static_cast<std::uint32_t>(v), 4); }
  void u64(std::uint64_t v) { unsigned_bytes(v, 8); }
  void f64(double v) { unsigned_bytes(std::bit_cast<std::uint64_t>(v), 8); }
  void text(const std::string& s) {
    // The size goes first, so the text may contain any byte: "ab" becomes 2, 0, 0, 0 and then the
    // two letters.
    u32(static_cast<std::uint32_t>(s.size()));
    bytes_ += s;
  }
  void member(const Individual& m) {
    // The number of genes is not written with the member; the reader takes it from the content's
    // header, so all members of a checkpoint must have equally many.
    for (double gene : m.genes) f64(gene);
    for (double f : m.objectives) f64(f);
    i32(m.rank);
    f64(m.crowding);
  }
  std::string& bytes() { return bytes_; }

 private:
  void unsigned_bytes(std::uint64_t v, int count) {
    // With a count of 4 the value 0x0102 gives the bytes 02 01 00 00.
    for (int i = 0; i < count; ++i) bytes_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
  std::string bytes_;
};

// Reads what Writer wrote; every read past the end fails the whole reader.
class Reader {
 public:
  // Refers to the bytes without copying them, so they must outlive the reader. The range must lie
  // within them, with begin not after end.
  Reader(const std::string& bytes, size_t begin, size_t end)
      : bytes_(bytes), at_(begin), end_(end) {}

  // Once false it stays false, and later reads give zeros or empty texts. Callers can therefore
  // read a series of fields and ask once at the end.
  bool ok() const { return ok_; }
  bool at_end() const { return at_ == end_; }
  std::uint32_t u32() { return static_cast<std::uint32_t>(unsigned_bytes(4)); }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  std::uint64_t u64() { return unsigned_bytes(8); }
  double f64() { return std::bit_cast<double>(unsigned_bytes(8)); }
  std::string text() {
    const std::uint32_t size = u32();
    if (!take(size)) return {};
    // take has already moved past the text, hence the step back. A size beyond the range fails
    // there, before any memory is allocated for it.
    return bytes_.substr(at_ - size, size);
  }
  // A count of things of at least `least_bytes` each, or 0 when the rest is
  // too short for them.
  std::uint32_t count(size_t least_bytes) {
    const std::uint32_t n = u32();
    // Checked before the caller resizes anything: a count of 1,000,000 with 100 bytes left is
    // refused instead of allocating for a million entries. The product is formed in a 64-bit type,
    // as size_t may be narrower.
    if (ok_ && static_cast<unsigned long long>(n) * least_bytes > end_ - at_) ok_ = false;
    return ok_ ? n : 0;
  }
  void member(Individual& m, int gene_count) {
    m.genes.assign(static_cast<size_t>(gene_count), 0.0);
    for (double& gene : m.genes) gene = f64();
    for (double& f : m.objectives) f = f64();
    m.rank = i32();
    m.crowding = f64();
  }
  // `count` members of `genes` genes each; false when the count is out of range.
  bool members(std::vector<Individual>& out, std::int32_t count, std::int32_t genes) {
    // Genes and objectives of 8 bytes each, the rank of 4, the crowding of 8.
    const size_t member_bytes = (static_cast<size_t>(genes) + OBJECTIVE_COUNT + 1) * 8 + 4;
    // A negative count must be caught before it is cast to an unsigned size. `genes` is not tested
    // here, so callers must pass a value that is not negative.
    if (!ok_ || count < 0 || static_cast<unsigned long long>(count) * member_bytes > end_ - at_) {
      ok_ = false;
      return false;
    }
    out.resize(static_cast<size_t>(count));
    for (Individual& m : out) member(m, genes);
    return ok_;
  }

 private:
  bool take(size_t n) {
    // Compares with the bytes that remain instead of adding n to the position, which could wrap
    // around. The position never passes the end, and a failed take leaves it where it was.
    if (!ok_ || n > end_ - at_) {
      ok_ = false;
      return false;
    }
    at_ += n;
    return true;
  }
  std::uint64_t unsigned_bytes(int n) {
    if (!take(static_cast<size_t>(n))) return 0;
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) {
      // The cast to unsigned char matters where char is signed: a byte of 0xFF would otherwise
      // widen to all ones and spoil the higher bytes.
      v |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes_[at_ - n + i])) << (8 * i);
    }
    return v;
  }

  const std::string& bytes_;
  size_t at_;
  size_t end_;
  bool ok_ = true;
};

// The content between the length and the checksum.
bool read_book(Reader& in, SearchState& state, int genes) {
  AdaptiveBook& book = state.adaptive.emplace();
  book.random = in.u64();
  if (!in.members(book.population, in.i32(), genes)) return false;
  // The number of makers is not in the file but is that of the parents, so the parents must have
  // been read before the book.
  book.archive_makers.resize(state.parents.size());
  for (int& maker : book.archive_makers) maker = in.i32();
  book.progress = static_cast<std::int64_t>(in.u64());
  book.progress_checked = static_cast<std::int64_t>(in.u64());
  book.next_check = static_cast<std::int64_t>(in.u64());
  book.population_target = in.i32();
  book.tournament_size = in.i32();
  book.pending_mutants = in.i32();
  book.restarts = in.i32();
  return in.ok();
}

void write_book(Writer& out, const AdaptiveBook& book) {
  out.u64(book.random);
  out.i32(static_cast<std::int32_t>(book.population.size()));
  for (const Individual& m : book.population) out.member(m);
  // Written without a count, so there must be exactly one maker for each parent; otherwise all
  // fields after them would be read from the wrong place.
  for (int maker : book.archive_makers) out.i32(maker);
  out.u64(static_cast<std::uint64_t>(book.progress));
  out.u64(static_cast<std::uint64_t>(book.progress_checked));
  out.u64(static_cast<std::uint64_t>(book.next_check));
  out.i32(book.population_target);
  out.i32(book.tournament_size);
  out.i32(book.pending_mutants);
  out.i32(book.restarts);
}

constexpr std::uint32_t WIDE_RANDOM_FLAG = 1;
constexpr std::uint32_t BOOK_FLAG = 2;

bool read_extensions(Reader& in, SearchState& state, int genes) {
  const std::uint32_t flags = in.u32();
  // An unknown flag, such as 4, means fields this reader cannot skip, so the whole content is
  // refused.
  if (flags & ~(WIDE_RANDOM_FLAG | BOOK_FLAG)) return false;
  if (flags & WIDE_RANDOM_FLAG) state.wide_random_state = in.u64();
  return !(flags & BOOK_FLAG) || read_book(in, state, genes);
}

void write_extensions(Writer& out, const SearchState& state) {
  // Flags of 3 announce both parts, the generator's state first and the book after it, the order
  // in which read_extensions takes them.
  out.u32((state.wide_random_state ? WIDE_RANDOM_FLAG : 0) | (state.adaptive ? BOOK_FLAG : 0));
  if (state.wide_random_state) out.u64(*state.wide_random_state);
  if (state.adaptive) write_book(out, *state.adaptive);
}

// The content between the length and the checksum; `extended` for layout 2.
bool read_content(Reader& in, Checkpoint& out, bool extended) {
  // A setting is two texts, each with a size of 4 bytes even when empty, so it takes at least 8
  // bytes.
  const std::uint32_t setting_count = in.count(8);
  out.settings.resize(setting_count);
  for (SettingText& setting : out.settings) {
    setting.name = in.text();
    setting.value = in.text();
  }
  out.data_fingerprint = in.u32();
  SearchState& state = out.state;
  state.generation = in.i32();
  state.random_state = in.u32();
  state.evaluations = static_cast<std::int64_t>(in.u64());
  out.seconds = in.f64();
  const std::int32_t population = in.i32();
  const std::int32_t genes = in.i32();
  // Tested before members is called, because a negative number of genes would turn into a huge
  // size there.
  if (!in.ok() || population < 0 || genes < 0) return false;
  if (!in.members(state.parents, population, genes)) return false;
  // Layout 1 stores no count of children and takes that of the parents.
  const std::int32_t children = extended ? in.i32() : population;
  if (!in.members(state.offspring, children, genes)) return false;
  const std::uint32_t row_count = in.count(4);
  out.history_rows.resize(row_count);
  for (std::string& row : out.history_rows) row = in.text();
  if (extended && !read_extensions(in, state, genes)) return false;
  // Bytes left over count as damage too, as they show that the fields were not read the way they
  // were written.
  return in.ok() && in.at_end();
}

}  // namespace

std::string checkpoint_bytes(const Checkpoint& checkpoint) {
  Writer out;
  // Layout 2 is chosen only when the state has something that layout 1 cannot hold. Otherwise the
  // offspring must be as many as the parents, since their count is not written.
  const bool extended =
      checkpoint.state.adaptive.has_value() || checkpoint.state.wide_random_state.has_value();
  out.bytes() = extended ? MAGIC_EXTENDED : MAGIC;
  out.u64(0);  // the length, filled in below
  out.u32(static_cast<std::uint32_t>(checkpoint.settings.size()));
  for (const SettingText& setting : checkpoint.settings) {
    out.text(setting.name);
    out.text(setting.value);
  }
  out.u32(checkpoint.data_fingerprint);
  const SearchState& state = checkpoint.state;
  out.i32(state.generation);
  out.u32(state.random_state);
  out.u64(static_cast<std::uint64_t>(state.evaluations));
  out.f64(checkpoint.seconds);
  out.i32(static_cast<std::int32_t>(state.parents.size()));
  // The first parent speaks for all members, parents and children alike.
  out.i32(state.parents.empty() ? 0 : static_cast<std::int32_t>(state.parents[0].genes.size()));
  for (const Individual& m : state.parents) out.member(m);
  if (extended) out.i32(static_cast<std::int32_t>(state.offspring.size()));
  for (const Individual& m : state.offspring) out.member(m);
  out.u32(static_cast<std::uint32_t>(checkpoint.history_rows.size()));
  for (const std::string& row : checkpoint.history_rows) out.text(row);
  if (extended) write_extensions(out, state);
  std::string& bytes = out.bytes();
  // The length covers the whole file, including the magic line, itself and the checksum that is
  // appended only below.
  const std::uint64_t length = bytes.size() + CRC_BYTES;
  for (size_t i = 0; i < LENGTH_BYTES; ++i) {
    bytes[MAGIC.size() + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  }
  // Computed after the length has been filled in, so the checksum protects that field as well.
  const std::uint32_t crc = crc_of(bytes.data(), bytes.size());
  for (size_t i = 0; i < CRC_BYTES; ++i)
    bytes.push_back(static_cast<char>((crc >> (8 * i)) & 0xFF));
  return bytes;
}

std::optional<std::string> read_checkpoint(const std::filesystem::path& path, Checkpoint& out) {
  const std::string name = "The checkpoint " + path.string();
  std::string bytes;
  const WholeFileRead file = read_whole_file(path, bytes);
  if (!file.read) return name + " can not be read: " + reason_not_read(file);
  // A file shorter than the magic line simply compares as different, so an empty file is reported
  // as no checkpoint.
  const bool extended = bytes.compare(0, MAGIC_EXTENDED.size(), MAGIC_EXTENDED) == 0;
  if (!extended && bytes.compare(0, MAGIC.size(), MAGIC) != 0) {
    return name + " is not a ruleopt checkpoint";
  }
  const size_t header = MAGIC.size() + LENGTH_BYTES;
  // A file may end inside the length: with 25 bytes only 4 of its 8 are there. The reader then
  // fails, and the message gives the size without an expected length.
  Reader head(bytes, MAGIC.size(), std::min(bytes.size(), header));
  const std::uint64_t length = head.u64();
  // Even a checkpoint without content needs 21 + 8 + 4 = 33 bytes, and a smaller length would put
  // the content's end before its beginning.
  if (!head.ok() || bytes.size() < length || length < header + CRC_BYTES) {
    return name + " is truncated: " + std::to_string(bytes.size()) + " bytes" +
           (head.ok() ? " of " + std::to_string(length) : std::string());
  }
  if (bytes.size() > length) {
    return name + " is damaged: " + std::to_string(bytes.size() - length) + " bytes after its end";
  }
  const size_t content_end = bytes.size() - CRC_BYTES;
  Reader tail(bytes, content_end, bytes.size());
  if (tail.u32() != crc_of(bytes.data(), content_end)) {
    return name + " is damaged: its checksum does not match its content";
  }
  // Read into an object of its own, so that `out` stays untouched when the content turns out to be
  // malformed.
  Checkpoint read;
  Reader content(bytes, header, content_end);
  if (!read_content(content, read, extended))
    return name + " is damaged: its content is not well formed";
  out = std::move(read);
  return std::nullopt;
}

std::optional<std::string> compare_settings(const std::vector<SettingText>& checkpoint,
                                            const std::vector<SettingText>& settings) {
  // Goes through the present settings first and reports the first difference, for example
  // "population 100 in it, 200 here". If a name occurs twice in the checkpoint, the last one
  // counts.
  for (const SettingText& setting : settings) {
    const SettingText* kept = nullptr;
    for (const SettingText& k : checkpoint) {
      if (k.name == setting.name) kept = &k;
    }
    if (kept == nullptr) return setting.name + " not in it, " + setting.value + " here";
    if (kept->value != setting.value) {
      return setting.name + " " + kept->value + " in it, " + setting.value + " here";
    }
  }
  // The other direction: a setting that only the checkpoint has would go unnoticed in the loop
  // above.
  for (const SettingText& k : checkpoint) {
    bool known = false;
    for (const SettingText& setting : settings) known = known || setting.name == k.name;
    if (!known) return k.name + " " + k.value + " in it, not known here";
  }
  return std::nullopt;
}

}  // namespace cascade
