// The medal cabinet: the eight medals of the test, dark until earned, each telling how it is earned
// when touched; the crown, the one secret medal, waits on a second page behind the arrow. Beside
// "Back", the player keeps their progress themselves: "Export" hands them a file of it, "Import" brings
// one back (store/Backup.h); a line under the medals says whether this device keeps them for good.
#include <string>
#include <vector>

#include "audio/SoundManager.h"
#include "engine/Api.h"
#include "engine/Engine.h"
#include "engine/platform/Documents.h"
#include "engine/widgets/ImageButton.h"
#include "run/Backup.h"
#include "run/GameTracker.h"
#include "scenes/MedalManager.h"
#include "scenes/Screen.h"
#include "scenes/Watch.h"
#include "shell/Layout.h"
#include "shell/SceneSwitcher.h"
#include "store/Settings.h"
#include "toolkit/Buttons.h"
#include "toolkit/CardTitle.h"
#include "toolkit/Helper.h"

namespace bw {
namespace {

struct MedalEntry {
    std::string key, picture, info;
};

std::vector<MedalEntry> medalEntries() {
    auto sec = [](const char* key) { return std::to_string(medalmanager.seconds(key)); };
    return {
        {"RankS", "CertificateS.png", "Get a time of " + sec("RankS") + " seconds or less"},
        {"RankA", "CertificateA.png", "Get a time of " + sec("RankA") + " seconds or less"},
        {"RankB", "CertificateB.png", "Get a time of " + sec("RankB") + " seconds or less"},
        {"RankC", "CertificateC.png", "Get a time of " + sec("RankC") + " seconds or less"},
        // D is every time worse than C's, so its text quotes C's threshold plus one.
        {"RankD", "CertificateD.png",
         "Get a time of " + std::to_string(medalmanager.seconds("RankC") + 1) + " seconds or worse"},
        {"RankF", "CertificateF.png", "Fail the test before reaching the end"},
        {"RankZ", "CertificateZ.png", "You need to suck at games to get this "},
        {"RankM", "CertificateM.png", "Complete the game in Mirror Mode "},
    };
}

const char* kFirstPageLine = "Tap a medal for more information";

// Whether this device keeps the medals, in a few words.
std::string keepingLine() {
    if (settings.inMemory()) return "Nothing is being saved here: export your medals to keep them!";
    switch (eng::documentsKept()) {
        case eng::Kept::ForGood: return "Your medals are kept for good on this device.";
        case eng::Kept::MayBeCleared: return "This browser may tidy your medals away: export them to be safe!";
        case eng::Kept::NotSaved: return "This browser saves nothing: export your medals to keep them!";
        case eng::Kept::NotKnown: break;
    }
    return "";
}

void exportProgress() {
    std::string error;
    std::string where = eng::offerFile(eng::engine().documentsDir(), backup::kFileName,
                                       backup::exportText(settings), error);
    if (where.empty()) {
        eng::engine().alerts.show("Not Exported", "Your progress could not be written (" + error + ").", {"OK"});
        return;
    }
    std::string message = where == "your downloads"
                              ? std::string("Your progress is in your downloads as ") + backup::kFileName + "."
                              : "Your progress is in " + where + ".";
    eng::engine().alerts.show("Progress Exported", message + " Keep it safe: Import brings it back.", {"OK"});
}

void importProgress(std::weak_ptr<eng::ImageButton> button) {
    const std::string folder = eng::engine().documentsDir();
    eng::askForFile(folder, backup::kFileName, backup::kMaxBytes,
                    [button, folder](bool ok, const std::string& contents, const std::string& error) {
        if (!ok) {
            std::string where = eng::askedFileWhere(folder, backup::kFileName);
            eng::engine().alerts.show("Nothing Imported",
                                      "The file could not be read (" + error + ")." +
                                          (where.empty() ? "" : " Put your progress file at " + where + " and try again."),
                                      {"OK"});
            return;
        }
        backup::Imported r = backup::importText(settings, contents);
        eng::engine().alerts.show(r.ok ? "Progress Imported" : "Nothing Imported", r.message, {"OK"});
        // The cabinet shows what came back (only while it is still the screen).
        auto still = button.lock();
        if (r.changed > 0 && still && !still->removed() && switcher.currentName() == "medals")
            switcher.gotoScene("medals");
    });
}

// Export and Import of the progress file, at the card's lower corners.
void addBackupButtons(eng::Group* g, double cx, double cy) {
    auto exportButton = singleButton(g, "Export", 0.5, 17, cx - 155, insideSafeY(cy + 132, singleButtonDrawnHalfH(0.5)));
    exportButton->name = "export";
    exportButton->onRelease = [](eng::ImageButton&) {
        soundmanager.playSound();
        exportProgress();
    };
    auto importButton = singleButton(g, "Import", 0.5, 17, cx + 155, insideSafeY(cy + 132, singleButtonDrawnHalfH(0.5)));
    importButton->name = "import";
    std::weak_ptr<eng::ImageButton> self = importButton;
    importButton->onRelease = [self](eng::ImageButton&) {
        soundmanager.playSound();
        importProgress(self);
    };
}

// The arrows that turn between the page of the medals (`rows`) and the secret page (`crown`), the line
// above the card (`infoRef`) saying which page shows.
void addPageArrows(eng::Group* g, const eng::GroupPtr& rows, const std::shared_ptr<eng::Image>& crown,
                   const std::weak_ptr<eng::Text>& infoRef, double cardTop, double cx, double cy) {
    auto arrowButton = [g](double x, double y, bool pointsLeft) {
        auto b = eng::ImageButton::create(g, {"SquareButton.png", "SquareButtonDown.png", 67, 61}, x, y);
        // The picture is mirrored through a holder, so that its pop grows it like any other.
        auto holder = eng::newGroup(g);
        holder->x = x;
        holder->y = y;
        if (pointsLeft) holder->xScale = -1;
        auto arrow = eng::newImage(holder.get(), "ContinueArrow.png", 60, 60);
        arrow->setScale(0.7);
        return std::make_pair(b, arrow);
    };
    auto [right, rightArrow] = arrowButton(insideSafeX(cx + 210, 31), cy, false);
    auto [left, leftArrow] = arrowButton(insideSafeX(cx - 200, 31), cy, true);
    left->isVisible = false;  // hidden controls are neither drawn nor touchable
    leftArrow->isVisible = false;

    // Both pages slide by one screen width with the "back" ease (it pulls back a little first).
    auto slide = [rows, crown, infoRef, cardTop](bool toSecret) {
        double rowsX = toSecret ? -(layout().maxVisibleX - layout().minVisibleX) : 0;
        double crownX = WIDTH / 2 + (toSecret ? 0 : layout().maxVisibleX - layout().minVisibleX);
        eng::tweenTo(rows, {.x = rowsX, .time = 500, .ease = eng::ease::inBack});
        eng::tweenTo(crown, {.x = crownX, .time = 500, .ease = eng::ease::inBack});
        if (auto t = infoRef.lock()) {
            t->setText(toSecret ? "Super Secret Medals" : kFirstPageLine);
            fitTitleOverCard(*t, cardTop, 22);
        }
    };
    std::weak_ptr<eng::ImageButton> rightRef = right, leftRef = left;
    std::weak_ptr<eng::Image> rightArrowRef = rightArrow, leftArrowRef = leftArrow;
    auto showPage = [rightRef, leftRef, rightArrowRef, leftArrowRef, slide](bool secret) {
        soundmanager.playSound();
        slide(secret);
        auto hideB = secret ? rightRef.lock() : leftRef.lock();
        auto hideA = secret ? rightArrowRef.lock() : leftArrowRef.lock();
        auto showB = secret ? leftRef.lock() : rightRef.lock();
        auto showA = secret ? leftArrowRef.lock() : rightArrowRef.lock();
        if (hideB) hideB->isVisible = false;
        if (hideA) hideA->isVisible = false;
        if (showB) {
            showB->isVisible = true;
            toolkit.showPop(showB);
        }
        if (showA) {
            showA->isVisible = true;
            toolkit.showPop(showA);
        }
    };
    right->onRelease = [showPage](eng::ImageButton&) { showPage(true); };
    left->onRelease = [showPage](eng::ImageButton&) { showPage(false); };
}

eng::GroupPtr medals() {
    Screen screen;
    auto* g = screen.group();
    const double cx = screen.cx, cy = screen.cy;
    double pageWidth = layout().maxVisibleX - layout().minVisibleX;  // one visible screen width
    auto card = eng::newImage(g, "ReportCard.png", 436, 237, cx, cy - 10);

    auto info = eng::newText(g, kFirstPageLine, layout().font, 22, cx, layout().minSafeY + 22);
    info->color = questionColour();
    double cardTop = card->y - card->height() / 2;
    fitTitleOverCard(*info, cardTop, 22);
    std::weak_ptr<eng::Text> infoRef = info;

    // A medal: its own colours when earned, a near-black silhouette otherwise; touching it tells how
    // it is earned.
    auto medal = [infoRef, cardTop](eng::Group* parent, const std::string& key, const std::string& picture,
                              const std::string& text, double w, double h, double x, double y) {
        auto img = eng::newImage(parent, picture, w, h, x, y);
        img->name = key;
        if (settings.number(key, 0) != 1) img->tint = eng::Color::grey(10 / 255.f);
        std::weak_ptr<eng::Image> self = img;
        img->onTouch([infoRef, self, text, cardTop](const eng::TouchEvent& e) {
            if (e.began()) {
                if (auto t = infoRef.lock()) {
                    t->setText(text);
                    fitTitleOverCard(*t, cardTop, 22);
                }
                if (auto s = self.lock()) toolkit.showPop(s);
                soundmanager.playSound("clicksecondary");
            }
            return true;
        });
        return img;
    };

    // The two rows move together as one page; with the best run's Watch and Share along the top of
    // the card's paper (the normal run's best, or the mirror run's when only that is kept), the medals
    // stand a little smaller and lower, and the line of whether they are kept goes under them.
    auto rows = eng::newGroup(g);
    rows->name = "medalRows";
    const bool mirrorBest = !bestRunKept(false) && bestRunKept(true);
    const bool watchable = bestRunKept(mirrorBest);
    const double medalScale = watchable ? 0.92 : 1, rowsDown = watchable ? 10 : 0;
    auto entries = medalEntries();
    for (size_t i = 0; i < entries.size(); ++i) {
        double col = static_cast<double>(i % 4);
        double x = cx + (col - 1.5) * 100, y = i < 4 ? 103 + rowsDown : 103 + rowsDown * 0.6 + 88;
        medal(rows.get(), entries[i].key, entries[i].picture, entries[i].info, 86 * medalScale, 90 * medalScale, x, y);
    }
    auto crown = medal(g, "GotCrown", "CertificateCrown.png", "Answer the most difficult question", 130, 130,
                       cx + pageWidth, cy - 10);

    // Along the top of the card's paper, above the medals: the buttons below may cover the card's lower
    // frame where the screen's bottom edge has an inset.
    auto keeping = eng::newText(g, keepingLine(), layout().font, 9, cx, watchable ? cardTop + 213 : cardTop + 21);
    keeping->name = "keeping";
    keeping->color = questionColour();
    if (watchable) {
        const double y = cardTop + 26, shareX = cx + 8 + kShareButtonW / 2, watchX = cx - 8 - kWatchButtonW / 2;
        addBestRunControls(rows.get(), mirrorBest,
                           {.watchX = watchX, .watchY = y, .watchW = kWatchButtonW, .shareX = shareX, .shareY = y,
                            .shareW = kShareButtonW, .h = kBestRunButtonH - 4, .messageX = cx, .messageY = cy - 10,
                            .messageW = 360},
                           {.scene = "medals"});
        const int best = mirrorBest ? gametracker.getBestTimeMirror() : gametracker.getBestTime();
        auto line = eng::newText(rows.get(), std::string(mirrorBest ? "Best mirror run " : "Best run ") + std::to_string(best) + " s",
                                 layout().font, 14, watchX - kWatchButtonW / 2 - 8, y);
        line->anchorX = 1;
        line->name = "bestRun";
        line->color = eng::Color::grey(0.25f);
    }

    auto back = singleButton(g, "Back", 0.8, 26, cx, insideSafeY(cy + 130, singleButtonDrawnHalfH(0.8)));
    back->onRelease = goesTo("pregame", Effect::FromTop);

    addBackupButtons(g, cx, cy);
    addPageArrows(g, rows, crown, infoRef, cardTop, cx, cy);
    return screen.done();
}

BW_SCENE("medals", medals);

}  // namespace
}  // namespace bw
