// The video output page: the rows and lists of each model, the values
// loaded, and the fields Save writes for each model.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "config/dev_vid_out_cfg_dlg.h"
#include "config_fixture.h"

namespace talvo::testing {
namespace {

using talvo_sim::kVideoOut;
using Bar = CDevVidOutCfgDlg::Bar;

class VideoPageTest : public ConfigTest {
protected:
    // Collects the label text of each row the page's row table reports as visible, in the order
    // VisibleRows gives them, so a test can compare the whole layout with one list.
    static QStringList VisibleLabels(const CDevVidOutCfgDlg &page) {
        QStringList labels;
        for (int row : page.Rows().VisibleRows()) labels << page.Rows().RowLabel(row)->text();
        return labels;
    }
    // Lists a save's field names in the map's iteration order; comparing these before the full map
    // gives a readable failure when a model sends an extra or missing key.
    static std::vector<std::string> Keys(const SentFields &fields) {
        std::vector<std::string> keys;
        for (const auto &entry : fields) keys.push_back(entry.first);
        return keys;
    }
};

// Stored video-output settings given to every receiver in the first test; each model's page loads
// them, and the expected saves echo the subset that model writes.
const talvo_sim::Settings kStored = {
    {"video_hdmi_resu", "1280x720"}, {"video_vga_resu", "1024x768"}, {"video_osd_transparency", "40"},
    {"input_vga_gain", "30"},        {"input_vga_sharp", "20"},      {"sound_volume", "70"},
    {"display_mode", "4"},           {"osd_on", "true"},             {"rotate_str", "90"},
    {"auto_fullscreen", "true"},     {"auto_shutdown", "true"},      {"auto_shutdown_sec", "120"},
};

TEST_F(VideoPageTest, EachModelShowsItsRowsAndSaveWritesOnlyTheirFields) {
    struct Case {
        const char *model;
        QStringList rows;
        SentFields sent; // loaded from kStored and saved unchanged
    };
    // The three track-bar fields are in every model's expected save, so each case starts from
    // these and adds only its own fields.
    const SentFields bars = {{"video_osd_transparency", "40"}, {"input_vga_sharp", "20"}, {"sound_volume", "70"}};
    // Copies the bar fields and overlays the extra ones; a key present in both would take its
    // value from `more`.
    auto with = [&](const SentFields &more) {
        SentFields fields = bars;
        for (const auto &[key, value] : more) fields[key] = value;
        return fields;
    };
    // Rows are listed in screen order; TALVO_MX and TALVO_NX share the smallest layout, HDMI
    // resolution plus the three bars.
    const Case cases[] = {
        {"TALVO_JX",
         {"HDMI 分辨率", "VGA 分辨率", "OSD是否显示", "OSD透明度", "VGA Gain", "锐  度", "音  量", "显示模式",
          "自动满屏"},
         with({{"video_hdmi_resu", "1280x720"},
               {"video_vga_resu", "1024x768"},
               {"osd_on", "true"},
               {"input_vga_gain", "30"},
               {"display_mode", "4"},
               {"auto_fullscreen", "true"}})},
        {"TALVO_SX",
         {"HDMI 分辨率", "VGA 分辨率", "OSD是否显示", "OSD透明度", "VGA Gain", "锐  度", "音  量", "屏幕旋转",
          "自动满屏", "自动关闭显示"},
         with({{"video_hdmi_resu", "1280x720"},
               {"video_vga_resu", "1024x768"},
               {"osd_on", "true"},
               {"input_vga_gain", "30"},
               {"rotate_str", "90"},
               {"auto_fullscreen", "true"},
               {"auto_shutdown", "true"},
               {"auto_shutdown_sec", "120"}})},
        {"TALVO_TX",
         {"HDMI 分辨率", "OSD是否显示", "OSD透明度", "锐  度", "音  量", "屏幕旋转", "自动满屏", "自动关闭显示"},
         with({{"video_hdmi_resu", "1280x720"},
               {"osd_on", "true"},
               {"rotate_str", "90"},
               {"auto_fullscreen", "true"},
               {"auto_shutdown", "true"},
               {"auto_shutdown_sec", "120"}})},
        {"TALVO_HX",
         {"HDMI 分辨率", "VGA 分辨率", "OSD透明度", "VGA Gain", "锐  度", "音  量"},
         with({{"video_hdmi_resu", "1280x720"}, {"video_vga_resu", "1024x768"}, {"input_vga_gain", "30"}})},
        {"TALVO_MX", {"HDMI 分辨率", "OSD透明度", "锐  度", "音  量"}, with({{"video_hdmi_resu", "1280x720"}})},
        {"TALVO_NX", {"HDMI 分辨率", "OSD透明度", "锐  度", "音  量"}, with({{"video_hdmi_resu", "1280x720"}})},
    };
    // One simulated receiver per case, all with the same stored settings; the third argument
    // numbers them from 1 so each receiver is distinct.
    std::vector<talvo_sim::ReceiverConfig> receivers;
    for (const Case &c : cases)
        receivers.push_back(Receiver(c.model, {{kVideoOut, kStored}}, static_cast<int>(receivers.size()) + 1));
    // Start runs once for all receivers, so the loop switches between them with MakeCurrent
    // instead of restarting.
    Start(receivers);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.model);
        // macs_[i] is paired with cases[i] because the receivers were pushed in case order.
        MakeCurrent(macs_[i]);
        auto page = OpenPage<CDevVidOutCfgDlg>();
        // Rows are checked before Load, so what is visible depends on the model alone, not on the
        // loaded values.
        EXPECT_EQ(VisibleLabels(*page), c.rows);
        page->Load();
        // Clearing the recorded requests after Load leaves only the save's traffic for OnlySave to
        // inspect.
        ClearRequests();
        page->Ui().save->click();
        const SentFields sent = OnlySave(kVideoOut, macs_[i]);
        EXPECT_EQ(Keys(sent), Keys(c.sent));
        EXPECT_EQ(sent, c.sent);
        // Each model's save ends with exactly one prompt, the success text.
        EXPECT_EQ(prompts_.Texts(), QStringList{QStringLiteral("保存成功！")});
    }
}

// The library only ever names one of the six models, so a model the page
// does not know is seen by the rules alone: every row where the page puts
// it, only the three track-bar fields written.
TEST_F(VideoPageTest, AModelThePageDoesNotKnowShowsEveryRowAndWritesOnlyTheTrackBars) {
    // An unknown model has no entry, and the lookup ignores letter case: the lower-case name finds
    // the same entry as the upper-case one.
    EXPECT_EQ(FindVideoModel("TALVO_ZX"), nullptr);
    EXPECT_EQ(FindVideoModel("talvo_sx"), FindVideoModel("TALVO_SX"));
    // With no model entry the rules get nullptr: every row is shown, and only the OSD
    // transparency, sharpness and volume rows are written.
    for (int row = 0; row < kVideoRowCount; ++row) {
        EXPECT_TRUE(ShowsRow(nullptr, VideoRow(row)));
        const bool bar = row == kOsdTransparencyRow || row == kSharpnessRow || row == kVolumeRow;
        EXPECT_EQ(WritesRow(nullptr, VideoRow(row)), bar) << row;
    }
}

TEST_F(VideoPageTest, EachModelHasItsResolutionDisplayModeAndRotationLists) {
    // Twelve HDMI resolutions shared by every model; each case puts its own leading entries, such
    // as "auto" and any 3840x2160 modes, in front.
    const QStringList common_hdmi = {"1920x1200", "1920x1080P60", "1920x1080P30", "1600x1200", "1680x1050",
                                     "1440x900",  "1366x768",     "1280x1024",    "1280x800",  "1280x720",
                                     "1024x768",  "800x600"};
    // VGA list of TALVO_SX and TALVO_TX; it lacks the 1600x1200 entry of the TALVO_JX list and the
    // 1920x1200 entry of the TALVO_HX list.
    const QStringList sx_vga = {"auto",      "1920x1080", "1680x1050", "1440x900", "1366x768",
                                "1280x1024", "1280x800",  "1280x720",  "1024x768", "800x600"};
    struct Case {
        const char *model;
        QStringList hdmi, vga, modes, rotations;
    };
    // An empty list means that combo box holds no items: only TALVO_JX has display modes, only
    // TALVO_SX and TALVO_TX have rotations, and TALVO_MX and TALVO_NX have no VGA resolutions.
    const Case cases[] = {
        {"TALVO_JX",
         QStringList{"auto", "3840x2160 60P", "3840x2160 30P", "2560x1600"} + common_hdmi,
         {"auto", "1920x1080", "1600x1200", "1680x1050", "1440x900", "1366x768", "1280x1024", "1280x800", "1280x720",
          "1024x768", "800x600"},
         {"正常四画面模式", "正常九画面模式", "固定四画面模式", "固定九画面模式", "手机四画面模式", "手机九画面模式"},
         {}},
        {"TALVO_SX", QStringList{"auto", "3840x2160P30"} + common_hdmi, sx_vga, {}, {"正常显示", "旋转90", "旋转270"}},
        {"TALVO_TX", QStringList{"auto", "3840x2160P30"} + common_hdmi, sx_vga, {}, {"正常显示", "旋转90", "旋转270"}},
        {"TALVO_HX",
         QStringList{"auto"} + common_hdmi,
         {"auto", "1920x1200", "1920x1080", "1600x1200", "1680x1050", "1440x900", "1366x768", "1280x1024", "1280x800",
          "1280x720", "1024x768", "800x600"},
         {},
         {}},
        {"TALVO_MX", QStringList{"auto"} + common_hdmi, {}, {}, {}},
        {"TALVO_NX", QStringList{"auto"} + common_hdmi, {}, {}, {}},
    };
    std::vector<talvo_sim::ReceiverConfig> receivers;
    // No stored settings are given here, since the lists depend only on the model.
    for (const Case &c : cases) receivers.push_back(Receiver(c.model, {}, static_cast<int>(receivers.size()) + 1));
    Start(receivers);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].model);
        MakeCurrent(macs_[i]);
        auto page = OpenPage<CDevVidOutCfgDlg>();
        EXPECT_EQ(ListItems(page->Ui().hdmi), cases[i].hdmi);
        EXPECT_EQ(ListItems(page->Ui().vga), cases[i].vga);
        EXPECT_EQ(ListItems(page->Ui().display_mode), cases[i].modes);
        EXPECT_EQ(ListItems(page->Ui().rotation), cases[i].rotations);
    }
}

TEST_F(VideoPageTest, JxResolutionsAndDisplayModesLoadAndSaveByTheirValues) {
    // The device stores its own spellings, an underscore form for the 4K mode and a number for the
    // display mode, while the combo boxes show display text; the test checks the mapping both
    // ways.
    Start(Receiver("TALVO_JX", {{kVideoOut, {{"video_hdmi_resu", "3840x2160_60"}, {"display_mode", "2"}}}}));
    auto page = OpenPage<CDevVidOutCfgDlg>();
    page->Load();
    const auto &ui = page->Ui();
    EXPECT_EQ(ui.hdmi->currentText(), QStringLiteral("3840x2160 60P"));
    // Stored mode "2" selects the fourth entry, so the numbers are values mapped to entries, not
    // list positions.
    EXPECT_EQ(ui.display_mode->currentText(), QStringLiteral("固定九画面模式"));

    // Index 2 of the TALVO_JX HDMI list is "3840x2160 30P" and index 1 of the modes is "正常九画面模式";
    // the save must send "3840x2160_30" and "3".
    ui.hdmi->setCurrentIndex(2);
    ui.display_mode->setCurrentIndex(1);
    ClearRequests();
    ui.save->click();
    SentFields sent = OnlySave(kVideoOut);
    EXPECT_EQ(sent.at("video_hdmi_resu"), "3840x2160_30");
    EXPECT_EQ(sent.at("display_mode"), "3");

    // A value not in the list leaves the selection as it was.
    Fleet().SetSetting(mac_, kVideoOut, "video_hdmi_resu", "640x480");
    Fleet().SetSetting(mac_, kVideoOut, "display_mode", "9");
    page->Load();
    // Neither "640x480" nor mode "9" maps to an entry, so both boxes keep the choices made before
    // the save.
    EXPECT_EQ(ui.hdmi->currentText(), QStringLiteral("3840x2160 30P"));
    EXPECT_EQ(ui.display_mode->currentText(), QStringLiteral("正常九画面模式"));
}

TEST_F(VideoPageTest, OsdAndAutoShutDownTogglesDecideWhatIsSent) {
    // TALVO_SX shows the OSD, rotation and auto shutdown rows together.
    Start(Receiver("TALVO_SX", {{kVideoOut, kStored}}));
    auto page = OpenPage<CDevVidOutCfgDlg>();
    page->Load();
    const auto &ui = page->Ui();
    // rotate_str "90" from kStored selects "旋转90".
    EXPECT_EQ(ui.rotation->currentText(), QStringLiteral("旋转90"));
    EXPECT_TRUE(ui.bars[Bar::kOsdTransparencyBar]->isEnabled());
    EXPECT_TRUE(ui.shutdown_seconds->isEnabled());
    EXPECT_EQ(ui.shutdown_seconds->text(), QStringLiteral("120"));

    // Both boxes start ticked from kStored, so each click unticks one, and the transparency bar
    // with its text and the seconds field are disabled with them.
    ui.osd_on->click();
    ui.auto_shutdown->click();
    EXPECT_FALSE(ui.bars[Bar::kOsdTransparencyBar]->isEnabled());
    EXPECT_FALSE(ui.bar_texts[Bar::kOsdTransparencyBar]->isEnabled());
    EXPECT_FALSE(ui.shutdown_seconds->isEnabled());
    ClearRequests();
    // A field whose toggle is off is left out of the save rather than sent with its old value.
    ui.save->click();
    SentFields sent = OnlySave(kVideoOut);
    EXPECT_EQ(sent.at("osd_on"), "false");
    EXPECT_EQ(sent.count("video_osd_transparency"), 0u);
    EXPECT_EQ(sent.at("auto_shutdown"), "false");
    EXPECT_EQ(sent.count("auto_shutdown_sec"), 0u);

    page->Load(); // the device now says off
    EXPECT_FALSE(ui.osd_on->isChecked());
    EXPECT_FALSE(ui.bars[Bar::kOsdTransparencyBar]->isEnabled());
    // Ticking auto shutdown again enables the seconds field, and the typed text is sent as
    // entered.
    ui.auto_shutdown->click();
    ui.shutdown_seconds->setText(QStringLiteral("45"));
    ClearRequests();
    ui.save->click();
    EXPECT_EQ(OnlySave(kVideoOut).at("auto_shutdown_sec"), "45");
}

// Unlike the network page's flags, these three are on only for "true" as
// written: any other spelling leaves the box unticked.
TEST_F(VideoPageTest, FlagsAreTickedOnlyForExactlyTrue) {
    Start(Receiver("TALVO_SX", {{kVideoOut, kStored}}));
    auto page = OpenPage<CDevVidOutCfgDlg>();
    const auto &ui = page->Ui();
    // Pointers to members let one loop reach each of the three check boxes in Controls.
    const std::pair<const char *, QCheckBox *CDevVidOutCfgDlg::Controls::*> flags[] = {
        {"osd_on", &CDevVidOutCfgDlg::Controls::osd_on},
        {"auto_fullscreen", &CDevVidOutCfgDlg::Controls::auto_fullscreen},
        {"auto_shutdown", &CDevVidOutCfgDlg::Controls::auto_shutdown},
    };
    // Only the lower-case "true" as written ticks a box; capitals, a trailing space, "1" and an
    // empty value leave it unticked.
    const std::pair<const char *, bool> texts[] = {
        {"true", true}, {"TRUE", false}, {"True", false}, {"true ", false}, {"1", false}, {"", false}};
    for (const auto &[key, box] : flags) {
        for (const auto &[text, ticked] : texts) {
            SCOPED_TRACE(std::string(key) + " = \"" + text + "\"");
            // All three flags are reset to "true" before the one under test is changed, so no
            // earlier iteration carries over, and the inner check shows each box is read from its
            // own key.
            for (const auto &flag : flags) Fleet().SetSetting(mac_, kVideoOut, flag.first, "true");
            Fleet().SetSetting(mac_, kVideoOut, key, text);
            page->Load();
            EXPECT_EQ((ui.*box)->isChecked(), ticked);
            for (const auto &[other, other_box] : flags) {
                if (other_box != box) {
                    EXPECT_TRUE((ui.*other_box)->isChecked()) << other;
                }
            }
        }
    }
    // "True" loads unticked, so the bar is disabled and the save writes "false" for the flag.
    Fleet().SetSetting(mac_, kVideoOut, "osd_on", "True");
    page->Load();
    EXPECT_FALSE(ui.bars[Bar::kOsdTransparencyBar]->isEnabled()); // follows the unticked box
    ClearRequests();
    ui.save->click();
    EXPECT_EQ(OnlySave(kVideoOut).at("osd_on"), "false");
}

TEST_F(VideoPageTest, TrackBarsShowTheirValuesAsPercentages) {
    // TALVO_HX shows the VGA gain, sharpness and volume bars; the gain is stored as text that is
    // no number.
    Start(Receiver("TALVO_HX", {{kVideoOut, {{"input_vga_gain", "abc"}, {"sound_volume", "65"}}}}));
    auto page = OpenPage<CDevVidOutCfgDlg>();
    page->Load();
    const auto &ui = page->Ui();
    EXPECT_EQ(ui.bars[Bar::kVgaGainBar]->value(), 0); // not a number
    EXPECT_EQ(ui.bar_texts[Bar::kVgaGainBar]->text(), QStringLiteral("0%"));
    EXPECT_EQ(ui.bar_texts[Bar::kVolumeBar]->text(), QStringLiteral("65%"));
    // Moving a bar updates its percentage label at once, and the save sends the bar position
    // without the percent sign.
    ui.bars[Bar::kSharpnessBar]->setValue(37);
    EXPECT_EQ(ui.bar_texts[Bar::kSharpnessBar]->text(), QStringLiteral("37%"));
    ClearRequests();
    ui.save->click();
    EXPECT_EQ(OnlySave(kVideoOut).at("input_vga_sharp"), "37");
}

TEST_F(VideoPageTest, ADeviceTheLibraryCannotDescribeIsLaidOutAsTalvoHx) {
    // ZR_QM_DelDevice is expected to return 0; afterwards the page falls back to the TALVO_HX
    // layout although the receiver was started as TALVO_TX.
    Start(Receiver("TALVO_TX"));
    ASSERT_EQ(ZR_QM_DelDevice(mac_.c_str()), 0);
    auto page = OpenPage<CDevVidOutCfgDlg>();
    EXPECT_EQ(VisibleLabels(*page),
              (QStringList{"HDMI 分辨率", "VGA 分辨率", "OSD透明度", "VGA Gain", "锐  度", "音  量"}));
    // 12 entries match the TALVO_HX VGA list: "auto" plus eleven resolutions.
    EXPECT_EQ(page->Ui().vga->count(), 12);
}

TEST_F(VideoPageTest, SaveReportsTheDevicesRefusals) {
    // Multicast multi-display is enabled on the device, which makes it refuse nine-picture display
    // modes.
    Start(Receiver("TALVO_JX", {{talvo_sim::kMultiMode, {{"multi_display_enable", "true"},
                                                          {"multi_display_type", "multicast"}}}}));
    auto page = OpenPage<CDevVidOutCfgDlg>();
    page->Load();
    page->Ui().display_mode->setCurrentIndex(1); // 正常九画面模式
    page->Ui().save->click();
    // The refusal text replaces the success prompt, and the stored display_mode stays "0", so
    // nothing was applied.
    EXPECT_EQ(prompts_.Texts(), QStringList{QStringLiteral("组播模式下，不支持九画面！")});
    EXPECT_EQ(Fleet().GetSettings(mac_, kVideoOut).at("display_mode"), "0");

    ClearRequests();
    page->Ui().display_mode->setCurrentIndex(0);
    // An error code injected into the next "save" request makes the page show the general failure
    // prompt.
    Fleet().InjectFault(mac_, "save", talvo_sim::Fault(talvo_sim::FaultType::ErrCode, 3));
    page->Ui().save->click();
    EXPECT_EQ(prompts_.Texts(), QStringList{QStringLiteral("保存失败！")});
}

TEST_F(VideoPageTest, SaveLogsInAgainWhenTheSessionHasExpired) {
    Start(Receiver("TALVO_MX"));
    auto page = OpenPage<CDevVidOutCfgDlg>();
    page->Load();
    // Expiring the sessions makes the next request need a fresh login; the save still succeeds and
    // reaches the device.
    Fleet().ExpireSessions(mac_);
    ClearRequests();
    page->Ui().save->click();
    EXPECT_EQ(prompts_.Texts(), QStringList{QStringLiteral("保存成功！")});
    // With no stored settings the HDMI field is saved as "auto".
    EXPECT_EQ(OnlySave(kVideoOut).at("video_hdmi_resu"), "auto");
}

} // namespace
} // namespace talvo::testing
