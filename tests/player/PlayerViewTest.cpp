#include "media/PlayerView.h"

#include <QApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

namespace tarnwick {
namespace {

std::shared_ptr<TVideoPicture> RedPicture(int width, int height, double aspect)
{
    auto picture = std::make_shared<TVideoPicture>();
    picture->SetSize(width, height);
    for (size_t i = 0; i < picture->Pixels.size(); i += 4) {
        picture->Pixels[i + 2] = 255; // red
        picture->Pixels[i + 3] = 255;
    }
    picture->DisplayAspect = aspect;
    return picture;
}

TEST(PlayerView, DrawsThePictureWithItsAspectInBlackBands)
{
    struct TCase {
        int Width, Height;  // the widget
        double Aspect;
        QRect Expected;
    } const cases[] = {
        {400, 240, 4.0 / 3, {40, 0, 320, 240}},
        {320, 400, 4.0 / 3, {0, 80, 320, 240}},
        {300, 100, -1, {0, 0, 300, 100}}, // the wave fills the panel
    };
    for (const TCase& test : cases) {
        TPlayerView view;
        view.resize(test.Width, test.Height);
        view.show();
        // The player hands pictures over from its own thread.
        std::thread([&] { view.ShowPicture(RedPicture(320, 240, test.Aspect)); }).join();
        QApplication::processEvents();
        EXPECT_EQ(view.PictureRect(), test.Expected);
        const QImage shown = view.grab().toImage();
        const QPoint inside = test.Expected.center();
        EXPECT_EQ(QColor(shown.pixel(inside)), QColor(Qt::red));
        if (test.Expected.x() > 0) {
            EXPECT_EQ(QColor(shown.pixel(test.Expected.x() / 2, inside.y())), QColor(Qt::black));
        }
        if (test.Expected.y() > 0) {
            EXPECT_EQ(QColor(shown.pixel(inside.x(), test.Expected.y() / 2)), QColor(Qt::black));
        }
        view.ClearPicture();
        QApplication::processEvents();
        EXPECT_EQ(QColor(view.grab().toImage().pixel(inside)), QColor(Qt::black));
    }
}

TEST(PlayerView, SubtitleTextIsDrawnInThePicturesLowerPart)
{
    TPlayerView view;
    view.resize(320, 240);
    view.show();
    auto picture = RedPicture(320, 240, 4.0 / 3);
    picture->SubtitleText = "MMMM\nMMMM";
    view.ShowPicture(picture);
    QApplication::processEvents();
    const QImage shown = view.grab().toImage();
    // White letters in the lower third, none in the upper two thirds.
    const auto whiteIn = [&](int top, int bottom) {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < shown.width(); ++x)
                count += QColor(shown.pixel(x, y)) == QColor(Qt::white) ? 1 : 0;
        return count;
    };
    EXPECT_GT(whiteIn(160, 240), 100);
    EXPECT_EQ(whiteIn(0, 160), 0);
}

} // namespace
} // namespace tarnwick

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Test discovery starts the runner without the tests' environment.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
