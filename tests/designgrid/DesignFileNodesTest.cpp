// File design over paths that name no regular file (a FIFO, a device node,
// a link to either) and a file replaced by one while the designer is open:
// nothing is read from or written over such a node, the node stays what it
// was, the calling grid keeps its document and no window or temporary file
// stays behind.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>

#include "designgrid/DesignCellsFixture.h"
#include "platform/windows/Forms.h"
#include "platform/windows/WinApi.h"

namespace velt::testing {
namespace {

class DesignFileNodesTest : public DesignCellsTest {
 protected:
  // Makes a node at Path: 'p' a FIFO, 'c' a device node like /dev/null,
  // 'd' a folder.
  static bool MakeNode(const std::string& Path, char Kind) {
    if (Kind == 'd') return ::mkdir(Path.c_str(), 0700) == 0;
    return Kind == 'p' ? ::mkfifo(Path.c_str(), 0600) == 0
                       : ::mknod(Path.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
  }
  static bool IsNode(const std::string& Path, char Kind) {
    struct stat St {};
    if (::lstat(Path.c_str(), &St) != 0) return false;
    if (Kind == 'd') return S_ISDIR(St.st_mode);
    return Kind == 'p' ? S_ISFIFO(St.st_mode) : S_ISCHR(St.st_mode);
  }
  int OpenForms() const { return plat::Screen->GetFormCount(); }
};

TEST_F(DesignFileNodesTest, APathOfNoRegularFileIsRefusedAtTheOpen) {
  const struct {
    const char* Name;
    char Kind;
    bool Link;  // the design's path is a link to the node
  } Cases[] = {{"a FIFO", 'p', false},
               {"a link to a FIFO", 'p', true},
               {"a device node", 'c', false},
               {"a link to a device node", 'c', true}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Node = OwnTmp + "/node", Link = OwnTmp + "/link.vld";
    std::filesystem::remove(Node);
    std::filesystem::remove(Link);
    if (!MakeNode(Node, C.Kind)) GTEST_SKIP() << "cannot make the node here";
    if (C.Link) std::filesystem::create_symlink(Node, Link);
    const UnicodeString File = plat::Utf8ToUnicode(C.Link ? Link : Node);
    const std::string Before = Bytes(Grid);
    const int Forms = OpenForms();
    TScriptedSession S;
    FindDesigner(S);
    bool Opened = false;
    S.Do([&] {
      Opened = true;
      ClickDesignerCell(1, 1);
      EditRow(D->Context().CellInspector, u"Text", u"designed");
      plat::PushMessageBoxAnswer(plat::IDYES);
      plat::SendMessage(D->GetHandle(), plat::WM_CLOSE, 0, 0);
    });
    bool Result = true;
    try {
      Result = Grid->DesignCells(false, File);
    } catch (const plat::Exception&) {
      Result = false;
    }
    HeadlessHost::RunUntilIdle();
    EXPECT_FALSE(Result);
    EXPECT_FALSE(Opened);
    EXPECT_TRUE(IsNode(Node, C.Kind));
    EXPECT_TRUE(SameDoc(Bytes(Grid), Before));
    EXPECT_EQ(OpenForms(), Forms);
    EXPECT_EQ(TempFiles(), Temps);
  }
}

// The design's file replaced by a FIFO or a device node while the designer
// is open: Yes to the closing question cannot save there, says so and
// keeps the window; No then closes it. The node stays.
TEST_F(DesignFileNodesTest, AFileReplacedByANodeUnderTheDesignerIsNotSavedOver) {
  for (const char Kind : {'p', 'c', 'd'}) {
    SCOPED_TRACE(Kind == 'p' ? "a FIFO" : Kind == 'c' ? "a device node" : "a folder");
    const std::string Path = OwnTmp + "/design.vld";
    std::filesystem::remove_all(Path);
    const UnicodeString File = plat::Utf8ToUnicode(Path);
    Grid->SaveToFile(File, true);
    const std::string Before = Bytes(Grid);
    TScriptedSession S;
    FindDesigner(S);
    bool Made = false;
    std::size_t BoxesAfterYes = 0;
    S.Do([&] {
      ClickDesignerCell(1, 1);
      EditRow(D->Context().CellInspector, u"Text", u"designed");
      std::filesystem::remove_all(Path);
      Made = MakeNode(Path, Kind);
      plat::ClearMessageBoxCalls();
      plat::PushMessageBoxAnswer(plat::IDYES);
      plat::PushMessageBoxAnswer(plat::IDOK);
      plat::SendMessage(D->GetHandle(), plat::WM_CLOSE, 0, 0);
    });
    S.Do([&] {
      BoxesAfterYes = plat::MessageBoxCalls().size();
      plat::PushMessageBoxAnswer(plat::IDNO);
      plat::SendMessage(D->GetHandle(), plat::WM_CLOSE, 0, 0);
    });
    bool Result = true;
    EXPECT_NO_THROW(Result = Grid->DesignCells(false, File));
    HeadlessHost::RunUntilIdle();
    ASSERT_TRUE(Made);
    EXPECT_EQ(S.Pending(), 0) << "the window closed though nothing was saved";
    EXPECT_EQ(BoxesAfterYes, 2u);  // the question and the refused save
    EXPECT_FALSE(Result);
    EXPECT_TRUE(IsNode(Path, Kind));
    EXPECT_TRUE(SameDoc(Bytes(Grid), Before));
    EXPECT_EQ(TempFiles(), Temps);
    std::filesystem::remove_all(Path);
  }
}

}  // namespace
}  // namespace velt::testing
