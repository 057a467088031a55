// The stack of a folder and of a list of images, on real folders, and the
// image in the drive as it moves.

#include "platform/disks/image_stack.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "temp_host_directory.h"

namespace vs {
namespace {

using testing::TempDirectory;

// Gives an empty string when the path cannot be resolved. The result is copied into the returned
// string before the local buffer goes away.
std::string realPath(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? resolved : "";
}

std::vector<std::string> namesOf(const ImageStack& stack) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < stack.size(); ++i) names.emplace_back(stack.name(i));
  return names;
}

TEST(FolderStack, TakesTheRegularImageFilesInNaturalOrder) {
  // Six of these names qualify. The extension is compared without regard to case (DISK1.IMA,
  // b.FLP) and must be the whole ending, so disk3.img.bak and x.imgx are left out, as is "img",
  // which has no dot.
  TempDirectory dir;
  for (const char* name : {"disk10.img", "disk2.img", "DISK1.IMA", "c.dsk", "b.FLP", "a.vfd", "notes.txt",
                           "disk3.img.bak", "img", ".img", "x.imgx", ".disk4.img"})
    dir.write(name, "");
  // One link leads to a good image and the other nowhere. Both end up in the count of links, so a
  // link is skipped whatever its target is.
  ASSERT_EQ(::symlink("disk2.img", dir.file("link.img").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", dir.file("dangling.img").c_str()), 0);
  ASSERT_EQ(::mkdir(dir.file("folder.img").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(dir.file("pipe.dsk").c_str(), 0644), 0);

  ImageStack stack;
  // The added "/." makes the given path differ from the resolved one, so the checks of folder()
  // and identity() below fail if the stack merely keeps what it was given.
  ASSERT_TRUE(readFolderStack(dir.path() + "/.", stack).ok());
  // Digits compare as numbers, so disk2 comes before disk10, and case is ignored, so DISK1.IMA
  // sorts between c.dsk and disk2.img instead of ahead of the lowercase names.
  EXPECT_EQ(namesOf(stack), (std::vector<std::string>{"a.vfd", "b.FLP", "c.dsk", "DISK1.IMA", "disk2.img", "disk10.img"}));
  EXPECT_EQ(stack.kind(), StackKind::Folder);
  EXPECT_EQ(stack.folder(), realPath(dir.path()));
  EXPECT_EQ(stack.identity(), realPath(dir.path())) << "the same folder however it is named";
  EXPECT_EQ(stack.path(4), realPath(dir.path()) + "/disk2.img");
  EXPECT_EQ(stack.skipped().links, 2u);
  EXPECT_EQ(stack.skipped().hidden, 1u) << ".disk4.img; \".img\" has no name before its extension";
  EXPECT_EQ(stack.skipped().others, 2u) << "a folder and a FIFO";

  EXPECT_EQ(stack.find("disk10.img"), 5u);
  // The second argument is only a place to look first: index 2 holds c.dsk, so the search has to
  // go on and still return 5.
  EXPECT_EQ(stack.find("disk10.img", 2), 5u) << "a stale hint";
  EXPECT_EQ(stack.find("c.dsk", 2), 2u);
  EXPECT_EQ(stack.find("disk3.img"), std::nullopt);
  EXPECT_EQ(stack.find("link.img"), std::nullopt);
}

// A dedup tool leaves one file under several names: it is one disk, in the
// stack once under the first of its names, and every image keeps the file
// it was.
TEST(FolderStack, AFileWithSeveralNamesIsOneImage) {
  TempDirectory dir;
  for (const char* name : {"disk1.img", "disk2.img", "disk3.img"}) dir.write(name, name);
  // With these links disk2.img has three names, disk3.img two and disk1.img one: six names for
  // three files, which leaves three names to be counted in otherNames.
  const std::pair<const char*, const char*> links[] = {
      {"disk2.img", "copy-of-disk2.img"}, {"disk2.img", "disk10.img"}, {"disk3.img", "disk3b.img"}};
  for (const auto& [file, other] : links) ASSERT_EQ(::link(dir.file(file).c_str(), dir.file(other).c_str()), 0);

  ImageStack stack;
  ASSERT_TRUE(readFolderStack(dir.path(), stack).ok());
  EXPECT_EQ(namesOf(stack), (std::vector<std::string>{"copy-of-disk2.img", "disk1.img", "disk3.img"}))
      << "each file under its first name in natural order";
  EXPECT_EQ(stack.skipped().otherNames, 3u);
  for (std::size_t i = 0; i < stack.size(); ++i) {
    // A fresh stat of each path is compared with the identity stored at the same index. This
    // catches names and identities drifting apart when the extra names are dropped.
    struct stat st {};
    ASSERT_EQ(::stat(stack.path(i).c_str(), &st), 0);
    EXPECT_EQ(stack.file(i), fileIdentityOf(st)) << stack.name(i);
  }
  EXPECT_FALSE(ImageStack::ofFolderNames("/f", {"a.img"}).file(0).known()) << "names alone know no file";
}

TEST(FolderStack, FoldersThatGiveNoStack) {
  TempDirectory dir;
  dir.write("file.img", "");
  // Filled beforehand so that a failed read that clears or partly overwrites the caller's stack
  // shows up in the name check below.
  ImageStack stack = ImageStack::ofFolderNames("/old", {"kept.img"});
  struct Case {
    std::string path;
    int error;
  };
  const Case cases[] = {{dir.file("missing"), ENOENT}, {dir.file("file.img"), ENOTDIR}};
  for (const auto& c : cases) {
    const StackProblem problem = readFolderStack(c.path, stack);
    EXPECT_EQ(problem.error, c.error) << c.path;
    EXPECT_EQ(problem.path, c.path);
    EXPECT_FALSE(problem.why.empty());
    EXPECT_EQ(namesOf(stack), std::vector<std::string>{"kept.img"}) << "left as it was";
  }
  ImageStack none;
  // The same stack is read into twice and still holds one image: a successful read replaces the
  // contents and does not append to them.
  ASSERT_TRUE(readFolderStack(dir.path() + "/", none).ok());
  ASSERT_TRUE(readFolderStack(dir.path(), none).ok());
  EXPECT_EQ(none.size(), 1u);
  ::unlink(dir.file("file.img").c_str());
  ASSERT_TRUE(readFolderStack(dir.path(), none).ok());
  EXPECT_TRUE(none.empty()) << "an empty folder is an empty stack; the caller decides";
}

TEST(ListStack, KeepsTheOrderGivenAndRefusesWhatIsNoImageFile) {
  TempDirectory dir;
  for (const char* name : {"b.img", "a.raw", "c.img"}) dir.write(name, "");
  ASSERT_EQ(::symlink("b.img", dir.file("link.img").c_str()), 0);
  // A second name for c.img, used below to show that a list refuses the same file twice even when
  // the two paths differ.
  ASSERT_EQ(::link(dir.file("c.img").c_str(), dir.file("same.img").c_str()), 0);
  const std::string b = dir.file("b.img"), a = dir.file("a.raw"), c = dir.file("c.img");

  ImageStack stack;
  ASSERT_TRUE(listStack({b, a, c}, stack).ok());
  EXPECT_EQ(stack.kind(), StackKind::List);
  EXPECT_EQ(namesOf(stack), (std::vector<std::string>{b, a, c})) << "any name; the order given";
  EXPECT_EQ(stack.path(1), a);
  EXPECT_EQ(stack.find(c), 2u);
  // Unlike a folder stack, whose identity is its resolved path, a list has an identity of fixed
  // length, here 16 characters for three paths.
  EXPECT_EQ(stack.identity().size(), 16u);

  ImageStack again, reordered;
  ASSERT_TRUE(listStack({dir.path() + "/./b.img", a, c}, again).ok());
  ASSERT_TRUE(listStack({a, b, c}, reordered).ok());
  EXPECT_EQ(again.identity(), stack.identity()) << "the same files the same way";
  EXPECT_NE(reordered.identity(), stack.identity());

  struct Case {
    std::vector<std::string> paths;
    int error;
    std::string refused;
  };
  // In order: a symbolic link, a folder, a missing file, one file spelled two ways, one file under
  // two hard links, and an empty list. For a repeated file the later entry is the one reported,
  // and the path comes back as the caller spelled it, "/./" included. The empty list has no path
  // to report.
  const Case cases[] = {
      {{b, dir.file("link.img")}, ELOOP, dir.file("link.img")},
      {{b, dir.path()}, EINVAL, dir.path()},
      {{dir.file("missing.img"), b}, ENOENT, dir.file("missing.img")},
      {{b, a, dir.path() + "/./b.img"}, EINVAL, dir.path() + "/./b.img"},
      {{c, b, dir.file("same.img")}, EINVAL, dir.file("same.img")},
      {{}, EINVAL, ""},
  };
  for (const auto& k : cases) {
    // Each case starts from its own copy of the good stack, so one case that changes it cannot
    // affect the next.
    ImageStack refused = stack;
    const StackProblem problem = listStack(k.paths, refused);
    EXPECT_EQ(problem.error, k.error) << k.refused;
    EXPECT_EQ(problem.path, k.refused);
    EXPECT_FALSE(problem.why.empty());
    EXPECT_EQ(namesOf(refused), namesOf(stack)) << "left as it was";
  }
}

TEST(ListStack, RelativePathsBecomeAbsolute) {
  TempDirectory dir;
  dir.write("one.img", "");
  char here[PATH_MAX];
  ASSERT_NE(::getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  ImageStack stack;
  const StackProblem problem = listStack({"./one.img"}, stack);
  // The working directory belongs to the whole process, so it is restored before the result is
  // asserted: a failing ASSERT returns at once and would leave later tests in the temporary
  // folder.
  ASSERT_EQ(::chdir(here), 0);
  ASSERT_TRUE(problem.ok());
  EXPECT_EQ(stack.name(0), dir.file("one.img"));
}

TEST(StackPosition, NextAndPreviousThroughTheStack) {
  // One step and the state expected after it. The steps build on each other, so their order in the
  // table matters.
  struct Move {
    char key;  // n next, p previous
    std::size_t index;
    bool empty;
  };
  const Move moves[] = {
      {'p', 0, false},                                  // at the first: stays
      {'n', 1, false}, {'n', 2, false}, {'n', 3, true},  // past the last: empty
      {'n', 3, true},                                   // empty stays empty
      {'p', 2, false},                                  // back from empty: the last
      {'p', 1, false}, {'p', 0, false}, {'p', 0, false},
  };
  // For three images the index runs from 0 to 3, where 3, the size itself, means that no image is
  // in the drive.
  StackPosition position = StackPosition::first(3);
  for (const auto& m : moves) {
    if (m.key == 'n') position.next();
    else position.previous();
    EXPECT_EQ(position.index(), m.index) << m.key;
    EXPECT_EQ(position.empty(), m.empty) << m.key;
  }

  // With no images, index 0 already equals the size, so the position starts out empty and moving
  // either way keeps it so.
  StackPosition none = StackPosition::first(0);
  EXPECT_TRUE(none.empty());
  none.previous();
  none.next();
  EXPECT_TRUE(none.empty());
  // An index past the end is brought down to the size: 7 of 3 compares equal to the position after
  // the last image, while index 2 is still an image.
  EXPECT_EQ(StackPosition::at(3, 7), StackPosition::emptyAfter(3)) << "beyond the end is empty";
  EXPECT_FALSE(StackPosition::at(3, 2).empty());
}

}  // namespace
}  // namespace vs
