// How long reading a folder's image stack takes: a folder of IMAGES empty
// image files (10000) and a tenth as many other files, read ROUNDS times
// (30) with a warm cache, side by side with a bare readdir of the same
// folder (the floor) and a readdir that lstats and copies every name (what
// the stack avoids).
//
//   bench_stack_read [FOLDER_PARENT] [IMAGES] [ROUNDS]

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/disks/image_stack.h"
#include "platform/disks/natural_order.h"

namespace {

double millisecondsOf(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::size_t bareReaddir(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  std::size_t n = 0;
  while (::readdir(dir) != nullptr) ++n;
  ::closedir(dir);
  return n;
}

std::size_t statEveryName(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir)) {
    struct stat st {};
    if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        vs::hasImageExtension(e->d_name))
      names.emplace_back(e->d_name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end(), vs::naturalLess);
  return names.size();
}

void report(const char* what, std::vector<double> ms, double baseline) {
  std::sort(ms.begin(), ms.end());
  const double median = ms[ms.size() / 2];
  std::printf("%-34s median %7.2f ms   max %7.2f ms   x%.1f of bare readdir\n", what, median, ms.back(),
              baseline > 0 ? median / baseline : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string parent = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
  const int images = argc > 2 ? std::atoi(argv[2]) : 10000;
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 30;
  std::string folder = parent + "/stack-XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  // Made in a shuffled order, as a copy from elsewhere would.
  const int entries = images + images / 10;
  std::vector<int> order(static_cast<std::size_t>(entries));
  for (int i = 0; i < entries; ++i) order[static_cast<std::size_t>(i)] = i + 1;
  std::srand(7);
  for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[static_cast<std::size_t>(std::rand()) % i]);
  for (const int n : order) {
    const std::string name = folder + "/disk" + std::to_string(n) + (n > images ? ".txt" : ".img");
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd >= 0) ::close(fd);
  }

  std::vector<double> bare, stack, stated;
  std::size_t count = 0, heap = 0;
  for (int r = 0; r < rounds; ++r) {
    bare.push_back(millisecondsOf([&] { bareReaddir(folder); }));
    const auto before = ::mallinfo2().uordblks;
    vs::ImageStack s;
    stack.push_back(millisecondsOf([&] { vs::readFolderStack(folder, s); }));
    heap = ::mallinfo2().uordblks - before;
    count = s.size();
    stated.push_back(millisecondsOf([&] { statEveryName(folder); }));
  }
  std::filesystem::remove_all(folder);

  std::printf("stack of %zu images in a folder of %d entries, %d rounds, warm cache\n", count, entries, rounds);
  std::sort(bare.begin(), bare.end());
  const double floor = bare[bare.size() / 2];
  report("bare readdir (no names kept)", bare, floor);
  report("readFolderStack", stack, floor);
  report("readdir + lstat + string per name", stated, floor);
  std::printf("heap held by the stack: %zu bytes (%.1f bytes an image)\n", heap,
              count ? static_cast<double>(heap) / static_cast<double>(count) : 0.0);
  return 0;
}
