// The preview through the real preview window under Xvfb: the song's file plays in
// frm_testplayer, titled with its number, folder and file name.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "library/ui/frm_musicmanage.h"
#include "player/frm_testplayer.h"
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"

using vemo::test::waitFor;

using vemo::library::frm_musicmanage;
using vemo::player::PlayState;
using vemo::player::frm_testplayer;

namespace {

// Goes through Qt's own list of top-level widgets instead of asking the library window, so a
// second preview opened by mistake would be counted too. Hidden ones are skipped, which means a
// preview that is closed but not yet deleted no longer counts.
QList<frm_testplayer*> previewWindows()
{
    QList<frm_testplayer*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<frm_testplayer*>(w); p && p->isVisible())
            found << p;
    return found;
}

}  // namespace

TEST(LibraryPreview, PlaysTheSongInOnePreviewWindow)
{
    vemo::test::TempHome home;
    home.mkdir("movies/Anime");
    ASSERT_TRUE(QFile::copy(vemo::test::fixturePath("media/clip2s.mp4"), home.path("movies/Anime/[100000]first.mp4")));
    ASSERT_TRUE(QFile::copy(vemo::test::fixturePath("media/clip1s.mp4"), home.path("movies/Anime/[100001]second.mp4")));

    auto dialogs = std::make_shared<vemo::test::RecordingDialogs>();
    vemo::library::LibraryContext context;
    context.appFolder = home.path();
    context.setting = [](int) { return QStringLiteral("0"); };
    context.dialogs = dialogs;
    auto* window = new frm_musicmanage(context);
    // The opening timer is stopped and its handler called by hand below, so the scan starts at a
    // known point and is not started again by a late tick.
    window->tmr_fileload->stop();
    window->show();
    window->onFileloadTick();
    // The scan runs as a job of the manager; the song list can be relied on only once the work is
    // back to None.
    ASSERT_TRUE(vemo::test::waitFor([&] { return window->manager().work() == vemo::library::LibraryManager::Work::None; }, 20000));
    ASSERT_EQ(window->songList().size(), 2);

    window->selectRow(window->lst_allfile, 0);
    window->m_play->trigger();
    // Has to stop the test on failure: first() on an empty list is not allowed.
    ASSERT_EQ(previewWindows().size(), 1);
    frm_testplayer* preview = previewWindows().first();
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("[100000] Anime/[100000]first.mp4"));
    EXPECT_EQ(preview->player().mediaFile(), home.path("movies/Anime/[100000]first.mp4"));
    EXPECT_TRUE(waitFor([&] { return preview->player().playState() == PlayState::Playing; }));

    // A second preview uses the same window; the library manager stays usable meanwhile.
    window->preview(100001);
    // Compares pointers, so this holds only if the second song went into the same window object.
    EXPECT_EQ(previewWindows(), QList<frm_testplayer*>{preview});
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("[100001] Anime/[100001]second.mp4"));
    EXPECT_EQ(preview->player().mediaFile(), home.path("movies/Anime/[100001]second.mp4"));
    EXPECT_TRUE(waitFor([&] { return preview->player().playState() == PlayState::Playing; }));
    EXPECT_TRUE(dialogs->messages().isEmpty());

    preview->close();  // deletes itself
    // The pointer in preview must not be used after close(), so the wait asks the widget list
    // again instead.
    EXPECT_TRUE(waitFor([] { return previewWindows().isEmpty(); }));
    delete window;
}
