// The DOSBox launcher's decisions, without a DOSBox: what dbox.cfg says, which game directory
// DOSBox can mount, and what DOSBox is handed. (tests/e2e/test_dosbox_launcher.py runs the
// launcher itself against a stand-in for DOSBox; test_dosbox.py against the real one.)
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "dosbox/dosbox_launcher.h"

namespace gridlog::dosbox {
namespace {

TEST(DosboxLauncher, SettingsAsTheDriverWritesThem) {
  struct Case {
    std::string text;
    std::optional<std::string> game;
    std::optional<std::string> dosbox;
  };
  const Case cases[] = {
      {"game=NASCAR2.EXE\n", "NASCAR2.EXE", std::nullopt},
      {"game=NASCAR2.EXE", "NASCAR2.EXE", std::nullopt},  // no line end
      {"game=GAME.BAT\r\n", "GAME.BAT", std::nullopt},    // a DOS editor's line end
      {"  game = NASCAR2.EXE -x \t\r\n", "NASCAR2.EXE -x", std::nullopt},
      {"GAME=N2.EXE\nDosBox=/usr/bin/dosbox\n", "N2.EXE", "/usr/bin/dosbox"},
      {"game=A.EXE\ngame=B.EXE\n", "B.EXE", std::nullopt},  // the last line counts
      {"dosbox=C:\\Program Files (x86)\\DOSBox-0.74-3\\DOSBox.exe\r\n", std::nullopt,
       "C:\\Program Files (x86)\\DOSBox-0.74-3\\DOSBox.exe"},
      // comments and lines without a key of the launcher's are nothing
      {"# dbox.cfg: game=COMMENT.EXE\n# the real one:\ngame=N2.EXE\n", "N2.EXE", std::nullopt},
      {"gamex=X.EXE\nthe game=Y.EXE\n", std::nullopt, std::nullopt},
      // read as data: a shell's text is a value like any other
      {"game=$(reboot)\ndosbox=`rm -rf ~`\n", "$(reboot)", "`rm -rf ~`"},
      {"game=\n", "", std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Settings got = parseSettings(c.text);
    EXPECT_EQ(c.game, got.game);
    EXPECT_EQ(c.dosbox, got.dosbox);
  }
}

TEST(DosboxLauncher, DosboxIsHandedItsArgumentsAsAList) {
  EXPECT_EQ((std::vector<std::string>{"/usr/bin/dosbox", "-conf", "/g d/dbox.conf", "-c", "mount c \"/g d\"", "-c",
                                      "c:", "-c", "call GAME.BAT OVAL abcr07g5.stn", "-c", "exit"}),
            dosboxArguments("/usr/bin/dosbox", "/g d/dbox.conf", "/g d", "GAME.BAT", {"OVAL", "abcr07g5.stn"}));
  EXPECT_EQ("call NASCAR2.EXE", dosboxArguments("dosbox", "c", "/g", "NASCAR2.EXE", {})[8]);

  EXPECT_TRUE(mountable("/home/driver/games/nascar 2 ($x)"));
  EXPECT_TRUE(mountable("C:\\Games\\NASCAR2"));
  EXPECT_FALSE(mountable("/home/driver/\"games\""));

  const std::string_view conf = configurationText();
  EXPECT_NE(std::string_view::npos, conf.find("\n[autoexec]\n"));
  EXPECT_EQ('\n', conf.back());
}

}  // namespace
}  // namespace gridlog::dosbox
