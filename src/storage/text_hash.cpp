/*
 * Hashes texts and keeps each with a number in an open-addressed table whose slots hold only a
 * hash, an offset and a value, while the texts themselves lie in one shared byte block. HashOf
 * feeds both Find and Emplace, and both go through SlotOf, which walks from the hash's home slot
 * to the text's slot or to the first empty one. Emplace grows the table before it probes, so
 * slots_ stays a power of two at most half full. TextPairs joins two texts into one key and uses
 * the index's size as each new pair's number.
 */
#include "storage/text_hash.h"

#include <cstring>

namespace {

// Copies `bytes` (at most 8) into a zeroed word, so an unaligned text can be read and the unread
// high bytes stay zero.
std::uint64_t Load(const char* p, std::size_t bytes) {
  std::uint64_t value = 0;
  std::memcpy(&value, p, bytes);
  return value;
}

// The two halves of the 128-bit product, folded.
std::uint64_t Fold(std::uint64_t a, std::uint64_t b) {
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

}  // namespace

std::uint64_t TextIndex::HashOf(std::string_view text) noexcept {
  // Sixteen bytes a step, each step one multiplication: a seat's name of some sixty
  // bytes is hashed in four.
  constexpr std::uint64_t kA = 0xa0761d6478bd642full, kB = 0xe7037ed1a0b428dbull, kC = 0x8ebc6af09c88c6e3ull;
  const char* p = text.data();
  std::size_t n = text.size();
  std::uint64_t seed = kC ^ n;
  // The loop leaves 1 to 16 bytes, or none for an empty text: 20 bytes take one step and leave 4,
  // and exactly 16 bytes take no step.
  for (; n > 16; p += 16, n -= 16) seed = Fold(Load(p, 8) ^ kA, Load(p + 8, 8) ^ seed);
  std::uint64_t a = 0, b = 0;
  // Two loads that may overlap cover the tail: 12 bytes are read as bytes 0–7 and 4–11.
  if (n >= 8) {
    a = Load(p, 8);
    b = Load(p + n - 8, 8);
  } else if (n >= 4) {
    a = Load(p, 4);
    b = Load(p + n - 4, 4);
  } else if (n > 0) {
    a = (static_cast<std::uint64_t>(static_cast<unsigned char>(p[0])) << 16) |
        (static_cast<std::uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8) | static_cast<unsigned char>(p[n - 1]);
  }
  return Fold(a ^ kA, b ^ seed ^ kB);
}

std::size_t TextIndex::SlotOf(std::string_view text, std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = static_cast<std::size_t>(hash) & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    // An empty slot ends the probe, so the text is absent and this is the slot to fill; the table
    // being at most half full guarantees one is reached.
    if (slot.text == 0) return i;
    if (slot.hash != hash) continue;
    const char* stored = bytes_.data() + slot.text;
    // The stored length is compared first, so texts of different lengths never reach memcmp.
    if (static_cast<std::uint32_t>(Load(stored, 4)) == text.size() &&
        (text.empty() || std::memcmp(stored + 4, text.data(), text.size()) == 0)) {
      return i;
    }
  }
}

std::uint32_t* TextIndex::Find(std::string_view text, std::uint64_t hash) {
  return const_cast<std::uint32_t*>(static_cast<const TextIndex*>(this)->Find(text, hash));
}

const std::uint32_t* TextIndex::Find(std::string_view text, std::uint64_t hash) const {
  if (slots_.empty()) return nullptr;
  const Slot& slot = slots_[SlotOf(text, hash)];
  return slot.text == 0 ? nullptr : &slot.value;
}

std::pair<std::uint32_t*, bool> TextIndex::Emplace(std::string_view text, std::uint64_t hash, std::uint32_t value) {
  // Grows before probing so the slot found stays valid; the first insert into an empty table makes
  // 64 slots.
  if ((count_ + 1) * 2 > slots_.size()) Grow();
  Slot& slot = slots_[SlotOf(text, hash)];
  if (slot.text != 0) return {&slot.value, false};
  // Byte 0 is a filler, so no text is stored at offset 0 and a slot's text of 0 can mean empty.
  if (bytes_.empty()) bytes_.push_back('\0');
  const auto length = static_cast<std::uint32_t>(text.size());
  const auto at = static_cast<std::uint32_t>(bytes_.size());
  bytes_.append(reinterpret_cast<const char*>(&length), 4);
  bytes_.append(text);
  ++count_;
  slot = {hash, at, value};
  return {&slot.value, true};
}

void TextIndex::Clear() {
  slots_.clear();
  bytes_.clear();
  count_ = 0;
}

void TextIndex::Grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
  const std::size_t mask = slots_.size() - 1;
  // Texts are already unique, so re-insertion places by hash alone and compares no text.
  for (const Slot& slot : old) {
    if (slot.text == 0) continue;
    std::size_t i = static_cast<std::size_t>(slot.hash) & mask;
    while (slots_[i].text != 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

void TextPairs::KeyOf(std::string& key, std::string_view first, std::string_view second) {
  const auto length = static_cast<std::uint32_t>(first.size());
  // The length prefix keeps ("ab", "c") and ("a", "bc") apart.
  key.assign(reinterpret_cast<const char*>(&length), sizeof length);
  key += first;
  key += second;
}

std::uint32_t TextPairs::Add(std::string_view first, std::string_view second) {
  std::string key;
  KeyOf(key, first, second);
  // The value offered is the current count, so new pairs get 0, 1, 2… in order and a pair added
  // again keeps its first number.
  return *index_.Emplace(key, static_cast<std::uint32_t>(index_.size())).first;
}

const std::uint32_t* TextPairs::Find(std::string_view first, std::string_view second) const {
  // Each thread builds its key in its own buffer, so concurrent Find calls share no key.
  thread_local std::string key;
  KeyOf(key, first, second);
  return index_.Find(key);
}
