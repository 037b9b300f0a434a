/*
 * Checks that the program's windows and hand-painted pictures come out right at the scale factor
 * held in QT_SCALE_FACTOR. Each kWindows entry builds one window and may name a step to run before
 * looking, such as opening the picker or enabling a track bar. The parameterised fixture shows
 * that window, waits for it to be exposed and flushes events. One test then compares the window's
 * ratio with the factor and walks its visible children for placement and text room. The other
 * grabs the listed controls and, at ratio 2, checks that a chosen rectangle was not painted in
 * layout pixels and then enlarged; further tests check the trim marker's groove, icons and skin
 * pictures the same way.
 */
#include "UiTestSupport.h"

#include "app/FileListView.h"
#include "app/WinAbout.h"
#include "app/WinCover.h"
#include "app/WinDirectory.h"
#include "app/WinMain.h"
#include "app/WinPreference.h"
#include "app/WinProgress.h"
#include "catalogue/FormatListBox.h"
#include "catalogue/FormatPicker.h"
#include "catalogue/WinSettings.h"
#include "editing/TrackBar.h"
#include "editing/WinCrop.h"
#include "editing/WinTrim.h"
#include "editing/WinWaterMark.h"
#include "engine/conversion/ConversionComponent.h"
#include "media/WinFileInfo.h"
#include "ui/Icons.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>

namespace tarnwick::test {
namespace {

// Catalogue path built from the source data folder given at build time; only the Settings window's
// catalogue callback returns it.
const std::string kCatalogFile = std::string(TARNWICK_SOURCE_DATA_DIR) + "/tarnwickformat.ini";

qreal Ratio() { return qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(); }

// Falls back to the class name so a failure message still names something when the widget has no
// object name.
QString NameOf(const QWidget& widget)
{
    return widget.objectName().isEmpty() ? QString::fromLatin1(widget.metaObject()->className()) : widget.objectName();
}

// A single '&' marks a mnemonic and is not drawn, while "&&" draws one '&'. The doubled ones are
// parked on '\x01' so the removal spares them, e.g. "Save && &Close" becomes "Save \x01 &Close",
// then "Save \x01 Close", then "Save & Close".
QString WithoutMnemonics(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    return text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

// Walks the ancestors up to, but not including, the window. A child of a scroll area may lie
// beyond the window's rectangle simply because it is scrolled, so the placement check leaves such
// children out.
bool InsideScrollArea(const QWidget& widget, const QWidget& window)
{
    for (const QWidget* up = widget.parentWidget(); up && up != &window; up = up->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(up))
            return true;
    return false;
}

// The text (and icon) a button shows against the room its look leaves for them.
void ExpectButtonFits(const QAbstractButton& button)
{
    // Measured without mnemonic markers, since they are not drawn; a button with no text, such as
    // an icon-only one, has nothing to measure.
    const QString text = WithoutMnemonics(button.text());
    if (text.isEmpty())
        return;
    const QFontMetrics metrics = button.fontMetrics();
    // For push buttons the room is what the style leaves inside its frame and padding, asked for
    // with an option filled in the way the button would paint itself, flat look included.
    if (const auto* push = qobject_cast<const QPushButton*>(&button)) {
        QStyleOptionButton option;
        option.initFrom(push);
        option.text = button.text();
        option.icon = button.icon();
        option.iconSize = button.iconSize();
        if (push->isFlat())
            option.features |= QStyleOptionButton::Flat;
        const QRect room = button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, push);
        // Room kept for the icon is its width plus 4 pixels of spacing, e.g. a 16-pixel icon
        // beside 60 pixels of text needs 80.
        const int icon = button.icon().isNull() ? 0 : button.iconSize().width() + 4;
        EXPECT_LE(metrics.horizontalAdvance(text) + icon, room.width()) << NameOf(button).toStdString() << " \""
                                                                        << text.toStdString() << "\"";
        EXPECT_LE(metrics.height(), room.height()) << NameOf(button).toStdString();
        return;
    }
    // A tool button showing only its icon draws no text, so it is skipped; any other button is
    // compared by its size hint against its real size.
    const auto* tool = qobject_cast<const QToolButton*>(&button);
    if (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
        return;
    EXPECT_LE(button.sizeHint().width(), button.width()) << NameOf(button).toStdString() << " \"" << text.toStdString()
                                                         << "\"";
    EXPECT_LE(metrics.height(), button.height()) << NameOf(button).toStdString();
}

// A word-wrapped label must fit the height it needs at its current width; any other label must fit
// its minimum width and one line of its font inside its contents rectangle.
void ExpectLabelFits(const QLabel& label)
{
    if (label.text().isEmpty())
        return;
    if (label.wordWrap()) {
        EXPECT_LE(label.heightForWidth(label.width()), label.height()) << NameOf(label).toStdString() << " \""
                                                                       << label.text().toStdString() << "\"";
        return;
    }
    const QSize need = label.minimumSizeHint();
    EXPECT_LE(need.width(), label.width()) << NameOf(label).toStdString() << " \"" << label.text().toStdString()
                                           << "\"";
    EXPECT_LE(label.fontMetrics().height(), label.contentsRect().height()) << NameOf(label).toStdString();
}

// Every shown child inside its window, every text with room enough; each page of a tab set in turn.
void ExpectEverythingFits(QWidget& window)
{
    // Skips child windows and anything hidden under this window, so pages of a tab set that are
    // not current are left until they are selected. The child's rectangle is mapped into window
    // coordinates before the containment test.
    const auto check = [&window] {
        for (QWidget* child : window.findChildren<QWidget*>()) {
            if (child->isWindow() || !child->isVisibleTo(&window))
                continue;
            if (!InsideScrollArea(*child, window)) {
                const QRect place(child->mapTo(&window, QPoint(0, 0)), child->size());
                EXPECT_TRUE(window.rect().contains(place))
                    << NameOf(*child).toStdString() << " at " << place.x() << "," << place.y() << " " << place.width()
                    << "x" << place.height() << " outside " << NameOf(window).toStdString();
            }
            // Only labels and buttons get a text check; other widgets get just the placement check
            // above.
            if (const auto* label = qobject_cast<QLabel*>(child))
                ExpectLabelFits(*label);
            else if (const auto* button = qobject_cast<QAbstractButton*>(child))
                ExpectButtonFits(*button);
        }
    };
    check();
    // Every tab widget at any depth is found. Each page other than the current one is made current
    // so its children become visible, then checked under a trace naming the page. The first page
    // shown is restored afterwards so later tab sets and tests see the window as it was.
    for (QTabWidget* tabs : window.findChildren<QTabWidget*>()) {
        // The current page was already covered by the first check() call.
        const int shown = tabs->currentIndex();
        for (int page = 0; page < tabs->count(); ++page) {
            if (page == shown)
                continue;
            tabs->setCurrentIndex(page);
            SCOPED_TRACE(tabs->tabText(page).toStdString());
            check();
        }
        tabs->setCurrentIndex(shown);
    }
}

// A picture painted at one pixel a layout pixel and blown up to ratio 2 is all 2 x 2 blocks
// of one colour; one painted at the device's pixels has edges that cut through blocks.
bool OnlyDoubledPixels(const QImage& image)
{
    // Steps over 2 x 2 blocks from the top-left corner; an odd last row or column is ignored, and
    // an image with no whole block gives true. E.g. a 4 x 4 image made by doubling a 2 x 2 one
    // gives true, but a line one device pixel wide at x = 1 splits the first block and gives
    // false.
    for (int y = 0; y + 1 < image.height(); y += 2)
        for (int x = 0; x + 1 < image.width(); x += 2) {
            const QRgb corner = image.pixel(x, y);
            if (image.pixel(x + 1, y) != corner || image.pixel(x, y + 1) != corner ||
                image.pixel(x + 1, y + 1) != corner)
                return false;
        }
    return true;
}

// Find may return null, which the picture test asserts against; Picture gives a rectangle in
// layout pixels, relative to the control or to its viewport.
struct TDrawnControl {
    const char* Name;
    std::function<QWidget*(QWidget& window)> Find;
    // The part of the control (of its viewport for lists) a hand-painted picture covers.
    std::function<QRect(QWidget& control)> Picture;
};

// Make receives the fixture's settings file path. With an empty Drawn, the picture test checks
// nothing for that window; a null Open means nothing is done after showing.
struct TWindowCase {
    const char* Name;
    std::function<std::unique_ptr<QWidget>(const std::string& settingsFile)> Make;
    std::vector<TDrawnControl> Drawn;
    std::function<void(QWidget&)> Open = nullptr; // what the user does before looking
};

// The picker is opened only after the window is shown. A missing picker records a failure but
// still returns the window, so the other checks run.
std::unique_ptr<QWidget> MainWindowWithPicker(bool open)
{
    auto window = std::make_unique<TfrmMain>();
    if (open) {
        window->show();
        auto* picker = window->findChild<TFormatPicker*>();
        EXPECT_NE(picker, nullptr);
        if (picker)
            picker->Open();
    }
    return window;
}

// Child matches by type and object name; First returns the first child of the type, whatever its
// name.
template <typename T>
std::function<QWidget*(QWidget&)> Child(const char* name)
{
    return [name](QWidget& window) -> QWidget* { return window.findChild<T*>(QString::fromLatin1(name)); };
}

template <typename T>
std::function<QWidget*(QWidget&)> First()
{
    return [](QWidget& window) -> QWidget* { return window.findChild<T*>(); };
}

// The trim bar's thumb without its left corners, which sit on the track's own rounded end.
QRect TrimThumb(QWidget& control)
{
    // Only x follows the thumb; the rectangle's top, width and height are fixed, in the control's
    // own coordinates.
    const QRect thumb = static_cast<TTrackBar2&>(control).ThumbRect(false);
    return {thumb.x() + 6, 1, 9, 23};
}

// The whole control is the picture, as for the icon labels.
QRect Whole(QWidget& control) { return control.rect(); }

QRect PlayerThumb(QWidget& control) { return static_cast<TTrackBar2&>(control).ThumbRect(false); }

// The first category row's glyph.
QRect CategoryGlyph(QWidget& control)
{
    // A 20 x 20 square 23 pixels in from the left of row 0, on the row's top edge, so the list
    // needs at least one row when grabbed.
    const QRect row = static_cast<TFormatListBox&>(control).RowRect(0);
    return {row.left() + 23, row.top(), 20, 20};
}

// Lets googletest print a case by its name in failure output.
void PrintTo(const TWindowCase& window, std::ostream* out) { *out << window.Name; }

class HiDpiTest : public TUiTest, public ::testing::WithParamInterface<TWindowCase> {
protected:
    // Order matters: the window is shown and exposed before Open runs, since opening the picker
    // needs a shown window. Events are processed last so pending layout and paint work is done
    // before anything is measured; the caller owns the window.
    std::unique_ptr<QWidget> Shown()
    {
        std::unique_ptr<QWidget> window = GetParam().Make(SettingsFile());
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        if (GetParam().Open)
            GetParam().Open(*window);
        QApplication::processEvents();
        return window;
    }
};

TEST_P(HiDpiTest, RunsAtTheScreensRatioWithEveryTextInItsRoom)
{
    const std::unique_ptr<QWidget> window = Shown();
    // Stops here when the factor is 0, meaning unset or unreadable.
    ASSERT_GT(Ratio(), 0);
    // Fractional factors are not rounded to whole ones (Qt 6 passes them through).
    EXPECT_DOUBLE_EQ(window->devicePixelRatioF(), Ratio());
    ExpectEverythingFits(*window);
}

TEST_P(HiDpiTest, HandPaintedPicturesUseTheDevicesPixels)
{
    const std::unique_ptr<QWidget> window = Shown();
    for (const TDrawnControl& drawn : GetParam().Drawn) {
        SCOPED_TRACE(drawn.Name);
        QWidget* control = drawn.Find(*window);
        ASSERT_NE(control, nullptr);
        QWidget* painted = control;
        // Scroll areas paint their content in the viewport, so that is what gets grabbed, and the
        // Picture rectangle is read in its coordinates.
        if (const auto* area = qobject_cast<QAbstractScrollArea*>(control))
            painted = area->viewport();
        const QPixmap grabbed = painted->grab();
        EXPECT_DOUBLE_EQ(grabbed.devicePixelRatio(), Ratio());
        // QSize times a real rounds each side, e.g. 101 x 50 at 1.5 gives 152 x 75.
        EXPECT_EQ(grabbed.size(), painted->size() * Ratio());
        // The block test only tells anything at ratio 2; at other ratios only the grab's ratio and
        // size are checked.
        if (Ratio() != 2.0)
            continue;
        const QRect picture = drawn.Picture(*control);
        // The layout-pixel rectangle is doubled into device pixels before cutting it out of the
        // grab; the size assertion stops the block test when the cut does not match that doubled
        // size.
        const QImage image = grabbed.toImage().copy(QRect(picture.topLeft() * 2, picture.size() * 2));
        ASSERT_EQ(image.size(), picture.size() * 2);
        EXPECT_FALSE(OnlyDoubledPixels(image)) << "painted at one pixel a layout pixel and blown up";
    }
}

// Each Name becomes the test name suffix and must suit googletest's naming rules; the fixed
// rectangles for lvFIles and the cover window are in layout pixels.
const TWindowCase kWindows[] = {
    {"MainWindow", [](const std::string&) { return MainWindowWithPicker(false); },
     {{"lvFIles", Child<TFileListView>("lvFIles"), [](QWidget&) { return QRect(150, 60, 180, 100); }},
      {"imgIcon", Child<QLabel>("imgIcon"), Whole}}},
    {"Picker", [](const std::string&) { return MainWindowWithPicker(true); },
     {{"list", First<TFormatListBox>(), CategoryGlyph}}},
    {"Preferences", [](const std::string& settings) { return std::make_unique<TfrmPreference>(settings); }, {}},
    {"Settings",
     [](const std::string& settings) {
         // Both callbacks hand back fixed paths: the fixture's settings file and the data folder's
         // catalogue.
         return std::make_unique<TfrmSettings>([settings] { return settings; }, [] { return kCatalogFile; });
     },
     {}},
    {"Progress",
     [](const std::string&) {
         // Static, so one engine lasts for the whole run and serves every Progress window either
         // test builds.
         static TFFmpegVCL engine;
         return std::make_unique<TfrmProgress>(engine, QImage());
     },
     {}},
    {"Trim", [](const std::string&) { return std::make_unique<TfrmTrim>(); },
     {{"trcPreview", Child<TTrackBar2>("trcPreview"), TrimThumb}},
     // The thumb shows once a file is open.
     [](QWidget& window) { window.findChild<TTrackBar2*>(QStringLiteral("trcPreview"))->setEnabled(true); }},
    {"Crop", [](const std::string&) { return std::make_unique<TfrmCrop>(); },
     {{"trcVolume", Child<TTrackBar2>("trcVolume"), PlayerThumb}},
     [](QWidget& window) { window.findChild<TTrackBar2*>(QStringLiteral("trcVolume"))->setEnabled(true); }},
    {"Watermark", [](const std::string&) { return std::make_unique<TfrmWaterMark>(); }, {}},
    {"MediaInformation", [](const std::string&) { return std::make_unique<TfrmFileInfo>(); }, {}},
    {"About", [](const std::string&) { return std::make_unique<TfrmAbout>(); },
     {{"imgIcon", Child<QLabel>("imgIcon"), Whole}}},
    {"Folder", [](const std::string&) { return std::make_unique<TfmDirectory>(); }, {}},
    {"Cover", [](const std::string&) { return std::make_unique<TfrmCover>(nullptr); },
     {{"frmCover", [](QWidget& window) { return &window; }, [](QWidget&) { return QRect(100, 60, 280, 140); }}}},
};

// Names the instances by TWindowCase::Name instead of a running index.
INSTANTIATE_TEST_SUITE_P(Windows, HiDpiTest, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<TWindowCase>& window) { return std::string(window.param.Name); });

// The trim bar's in-marker: a bracket with a groove one layout pixel wide, drawn with whole device
// pixels in its own colours only; at ratio 2 the groove is two device pixels, no half-tones beside it.
TEST(HiDpiLineTest, TheTrimMarkersGrooveHasNoHalfTones)
{
    // Stands alone, not in the parameterised suite, and grabs the trcPosition bar at whatever
    // ratio this run uses.
    TfrmTrim dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* bar = dialog.findChild<TTrackBar2*>(QStringLiteral("trcPosition"));
    ASSERT_NE(bar, nullptr);
    const QImage image = bar->grab().toImage();
    const qreal ratio = Ratio();
    // The leftmost 20 layout pixels turned into device pixels, full height, e.g. 30 pixels wide at
    // ratio 1.5.
    const QRect marker(0, 0, static_cast<int>(20 * ratio), image.height());
    // The background colour is taken from the bottom-left device pixel.
    const QRgb ground = image.pixel(0, image.height() - 1); // below the row
    // Allowed colours are the background and four fixed ones; any other pixel in the marker counts
    // as a blend.
    const std::set<QRgb> drawing = {ground, qRgb(0x20, 0x4b, 0x8b), qRgb(0xe8, 0xf0, 0xff), qRgb(0x1e, 0x3c, 0x72),
                                    qRgb(0xff, 0x99, 0x00)};
    // Collects the distinct groove widths found over the rows, not one width per row.
    std::set<int> grooveWidths;
    for (int y = marker.top(); y <= marker.bottom(); ++y) {
        int groove = 0;
        for (int x = marker.left(); x <= marker.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            EXPECT_TRUE(drawing.count(pixel)) << "a blend at " << x << "," << y;
            // A pixel belongs to the groove only if it has that exact colour.
            groove += pixel == qRgb(0x1e, 0x3c, 0x72);
        }
        if (groove > 0)
            grooveWidths.insert(groove);
    }
    ASSERT_FALSE(grooveWidths.empty()) << "no groove";
    // At ratio 2 each row that has groove pixels must have exactly two; at other ratios it only
    // matters that a groove exists and nothing is blended.
    if (ratio == 2.0) {
        EXPECT_EQ(grooveWidths, std::set<int>{2});
    }
}

// Icons asked for at a ratio come at exactly that many device pixels, the disabled look included.
TEST(HiDpiIconTest, IconsArePaintedAtTheAskedRatio)
{
    const qreal ratio = Ratio();
    const struct {
        const char* Name;
        QIcon Icon;
        QSize Size;
    } icons[] = {
        {"Add", ProjectIcon(TIconId::Add), QSize(20, 20)},
        {"Play", ProjectIcon(TIconId::Play), QSize(16, 16)},
        {"category", CategoryIcon(3), QSize(20, 20)},
        {"marker", CategoryMarker(true), QSize(16, 18)},
    };
    for (const auto& icon : icons) {
        SCOPED_TRACE(icon.Name);
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
            // The size is in layout pixels and the ratio is passed explicitly, so the result does
            // not depend on any screen; the disabled mode is checked too.
            const QPixmap pixmap = icon.Icon.pixmap(icon.Size, ratio, mode);
            EXPECT_EQ(pixmap.size(), icon.Size * ratio);
            EXPECT_DOUBLE_EQ(pixmap.devicePixelRatio(), ratio);
            if (ratio == 2.0) {
                EXPECT_FALSE(OnlyDoubledPixels(pixmap.toImage()));
            }
        }
    }
}

// The skin's small pictures have drawings of twice the pixels, picked at ratio 2 (smaller ratios scale the
// plain ones: Qt's icons take the closest of the two sizes).
TEST(HiDpiIconTest, SkinPicturesHaveDrawingsOfTwiceThePixels)
{
    const qreal ratio = Ratio();
    for (const char* name : {"indicator-check", "spin-up", "spin-down", "spin-up-off", "spin-down-off"}) {
        SCOPED_TRACE(name);
        // Built-in resource path of each skin picture; its plain pixmap gives the size in layout
        // pixels.
        const QString file = QStringLiteral(":/%1.xpm").arg(QString::fromLatin1(name));
        const QSize size = QPixmap(file).size();
        ASSERT_FALSE(size.isEmpty());
        // QIcon picks the closest of the files it finds for that picture; at ratio 2 the check
        // expects a drawing of its own rather than the plain one enlarged.
        const QPixmap shown = QIcon(file).pixmap(size, ratio);
        // At other ratios only the loading of the plain picture is checked.
        if (ratio != 2.0)
            continue;
        EXPECT_EQ(shown.size(), size * ratio);
        EXPECT_DOUBLE_EQ(shown.devicePixelRatio(), ratio);
        EXPECT_FALSE(OnlyDoubledPixels(shown.toImage()));
    }
}

} // namespace
} // namespace tarnwick::test
