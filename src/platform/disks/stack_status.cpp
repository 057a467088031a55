#include "platform/disks/stack_status.h"

#include <algorithm>
#include <string>

namespace vs {

namespace {

constexpr const char* kBetweenDrives = "   ";
constexpr const char* kEllipsis = "...";
constexpr std::size_t kTitleWidth = 160;

bool continuesCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The name's last bytes behind "...", in at most `room` bytes; the cut is
// moved forward to the start of a character.
std::string shortened(const std::string& name, std::size_t room) {
  if (name.size() <= room) return name;
  const std::size_t ellipsis = std::char_traits<char>::length(kEllipsis);
  if (room <= ellipsis) return std::string(kEllipsis).substr(0, room);
  std::size_t from = name.size() - (room - ellipsis);
  while (from < name.size() && continuesCharacter(name[from])) ++from;
  return kEllipsis + name.substr(from);
}

// "A: " and what follows the name, " (3 of 200)"; the name goes between.
struct Part {
  std::string before;
  std::string name;
  std::string after;
};

Part partOf(const StackDriveState& d) {
  const std::string count = std::to_string(d.count);
  Part part{std::string(1, d.drive) + ": ", "", ""};
  if (d.empty())
    part.after = "empty (" + count + " of " + count + " done)";
  else {
    part.name = d.imageName;
    part.after = " (" + std::to_string(d.number) + " of " + count + ")";
  }
  return part;
}

}  // namespace

Text stackStatusLine(const std::vector<StackDriveState>& drives, std::size_t width) {
  std::vector<Part> parts;
  std::size_t fixed = 0;
  std::size_t named = 0;
  for (const auto& d : drives) {
    parts.push_back(partOf(d));
    fixed += parts.back().before.size() + parts.back().after.size();
    named += parts.back().name.empty() ? 0 : 1;
  }
  if (parts.empty()) return "";
  fixed += (parts.size() - 1) * std::char_traits<char>::length(kBetweenDrives);
  // The names share what the rest leaves; a short name leaves its unused
  // share to the other one.
  std::size_t room = width > fixed ? width - fixed : 0;
  std::size_t left = named;
  std::vector<std::size_t> order(parts.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return parts[x].name.size() < parts[y].name.size(); });
  for (const std::size_t i : order) {
    if (parts[i].name.empty()) continue;
    const std::size_t share = room / left--;
    parts[i].name = shortened(parts[i].name, share);
    room -= parts[i].name.size();
  }
  Text line;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) line += kBetweenDrives;
    line += parts[i].before + parts[i].name + parts[i].after;
  }
  if (line.size() > width) line.resize(width);  // a width too narrow for even the counts
  return line;
}

Text stackTitle(const std::vector<StackDriveState>& drives) {
  const Text line = stackStatusLine(drives, kTitleWidth);
  return line.empty() ? line : "volstamp: " + line;
}

}  // namespace vs
