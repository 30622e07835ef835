#pragma once
// Hash maps keyed by std::string that are searched with a string_view, so a text read
// from a row is looked up without being copied first.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

template <typename Value>
using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

// Texts mapped to a number each, in one flat open-addressed table: a lookup reads one
// slot (the text's hash and where its bytes are) and compares the text only on an
// equal hash. For folds that look up every seat of thousands of listings: the texts
// lie one after the other in one block, and a caller that looks up several texts in a
// row hashes them first and has their slots fetched (Prefetch) before it looks.
class TextIndex {
 public:
  static std::uint64_t HashOf(std::string_view text) noexcept;
  // Starts fetching the slot where a text of `hash` is looked up first.
  void Prefetch(std::uint64_t hash) const noexcept {
    if (!slots_.empty()) __builtin_prefetch(&slots_[static_cast<std::size_t>(hash) & (slots_.size() - 1)]);
  }
  // The value of `text`, or null when it is not in the index.
  std::uint32_t* Find(std::string_view text) { return Find(text, HashOf(text)); }
  const std::uint32_t* Find(std::string_view text) const { return Find(text, HashOf(text)); }
  // The same with the text's HashOf.
  std::uint32_t* Find(std::string_view text, std::uint64_t hash);
  const std::uint32_t* Find(std::string_view text, std::uint64_t hash) const;
  // Adds `text` with `value` unless present; the text's value and whether it was added.
  std::pair<std::uint32_t*, bool> Emplace(std::string_view text, std::uint32_t value) {
    return Emplace(text, HashOf(text), value);
  }
  std::pair<std::uint32_t*, bool> Emplace(std::string_view text, std::uint64_t hash, std::uint32_t value);
  void Clear();
  std::size_t size() const { return count_; }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t text = 0;  // where the text is in bytes_ (its length, then its bytes); 0 for an empty slot
    std::uint32_t value = 0;
  };
  std::size_t SlotOf(std::string_view text, std::uint64_t hash) const;  // its slot, or the empty one to use
  void Grow();

  std::vector<Slot> slots_;  // a power of two, at most half full
  std::string bytes_;        // the texts, each after 4 bytes of its length; nothing at 0
  std::size_t count_ = 0;
};

// Pairs of texts (a day and a stock code), each kept once and known by a number in the
// order first added. Find may be called from several threads at once.
class TextPairs {
 public:
  // The pair's number: a new one, or the one it was given when first added.
  std::uint32_t Add(std::string_view first, std::string_view second);
  // The pair's number, or null when it was never added.
  const std::uint32_t* Find(std::string_view first, std::string_view second) const;
  std::size_t size() const { return index_.size(); }

 private:
  // The pair as one text: the first's length in four bytes, then both.
  static void KeyOf(std::string& key, std::string_view first, std::string_view second);
  TextIndex index_;
};

// Names (branches, stocks), each kept once and known by a number in the order first met.
class NameTable {
 public:
  static constexpr int kNone = -1;  // an empty seat
  int Id(std::string_view name) { return Id(name, TextIndex::HashOf(name)); }
  // The same with the name's TextIndex::HashOf, after a Prefetch of it.
  int Id(std::string_view name, std::uint64_t hash) {
    if (name.empty()) return kNone;
    const auto [id, added] = ids_.Emplace(name, hash, static_cast<std::uint32_t>(names_.size()));
    if (added) names_.emplace_back(name);
    return static_cast<int>(*id);
  }
  void Prefetch(std::uint64_t hash) const noexcept { ids_.Prefetch(hash); }
  const std::string& Name(int id) const { return names_[static_cast<std::size_t>(id)]; }
  std::size_t size() const { return names_.size(); }

 private:
  TextIndex ids_;
  std::vector<std::string> names_;
};
