/*
 * Lets the user place text and picture watermarks over one file's video and choose when each one
 * shows. The constructor and the Create…Group helpers build the controls. RecordShown loads the
 * record's stored items into m_Items, the list box and the stage layers, then queues FormShow,
 * which opens the file and sizes the stage and position bars to the frame. The player draws into a
 * hidden screen, and ShowFrame copies each new frame to the stage and shows or hides each layer by
 * its time range. m_Items, lsbox rows and ImgView layers share one index order, and every add,
 * delete and move changes all three; m_Showing stops handlers from writing back while controls are
 * filled from an item.
 */
#include "editing/WinWaterMark.h"

#include "core/DesktopShell.h"
#include "core/GlobalObject.h"
#include "core/IniFile.h"
#include "core/MessageService.h"
#include "core/SettingsKeys.h"
#include "editing/CropFrame.h"
#include "editing/PlayerControls.h"
#include "editing/TrackBar.h"
#include "editing/WatermarkArt.h"
#include "editing/WatermarkStage.h"
#include "engine/common/TextRoutines.h"
#include "ui/FormHelpers.h"
#include "ui/Icons.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFontComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

namespace tarnwick {

namespace {

const QSize kSize(930, 650);
constexpr int kSeekReserve = 6;
// Pen colour of the crop rectangle that ShowFrame draws over each frame.
const QColor kCropFrame(0x00, 0x80, 0x00);

QString Text(const std::string& text) { return QString::fromStdString(text); }

// Whole seconds in the text FormatTimeHMS gives, as used by the clocks and the start and end
// boxes.
QString SecondsText(int seconds) { return Text(FormatTimeHMS(seconds)); }

// About twenty ticks over the range bar, whatever the file's length.
int RangeTickInterval(int lengthSec) { return std::max(1, lengthSec / 20); }

// A read-only box beside a bar that shows its value.
QLineEdit* ValueBox(const char* name, QWidget* parent)
{
    // The box only displays a bar's value, so it takes no typing and stays out of the focus order.
    auto* box = Named(new QLineEdit(parent), name);
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    box->setAlignment(Qt::AlignRight);
    return box;
}

// The horizontal and vertical bars start at 0..100, and FormShow widens them to the frame's size
// once a frame is known.
QSlider* PlainBar(const char* name, int max, QWidget* parent)
{
    auto* bar = Named(new QSlider(Qt::Horizontal, parent), name);
    bar->setRange(0, max);
    return bar;
}

// The fixed 22-pixel size fits the range rows, which put the two arrows 24 pixels apart at x 176
// and 200.
QToolButton* ArrowButton(const char* name, Qt::ArrowType arrow, const QString& hint, QWidget* parent)
{
    auto* button = Named(new QToolButton(parent), name);
    button->setArrowType(arrow);
    button->setToolTip(hint);
    button->setFixedSize(22, 22);
    button->setAutoRaise(true);
    return button;
}

// A 14x14 pixmap filled with the colour, with a dark gray outline, is the icon at normal scale.
QIcon SwatchOf(const QColor& colour)
{
    QPixmap swatch(14, 14);
    swatch.fill(colour);
    QPainter painter(&swatch);
    painter.setPen(Qt::darkGray);
    // With a one-pixel pen, a 13x13 rectangle covers pixels 0 through 13, so the outline runs
    // along the swatch's last row and column.
    painter.drawRect(0, 0, 13, 13);
    painter.end();
    // On scaled screens the frame is as wide as one layout pixel, edges on whole device pixels.
    return SharpIcon(QIcon(swatch), QSize(14, 14), [colour](QPainter& scaled) {
        scaled.setRenderHint(QPainter::Antialiasing, false);
        scaled.fillRect(QRectF(0, 0, 14, 14), Qt::darkGray);
        scaled.fillRect(QRectF(1, 1, 12, 12), colour);
    });
}

// The colour names of WatermarkColorChoices(), for the translations: the list itself has no Qt.
[[maybe_unused]] const char* const kColourNames[] = {
    QT_TRANSLATE_NOOP("Colours", "Black"), QT_TRANSLATE_NOOP("Colours", "Maroon"),
    QT_TRANSLATE_NOOP("Colours", "Green"), QT_TRANSLATE_NOOP("Colours", "Olive"),
    QT_TRANSLATE_NOOP("Colours", "Navy"), QT_TRANSLATE_NOOP("Colours", "Purple"),
    QT_TRANSLATE_NOOP("Colours", "Teal"), QT_TRANSLATE_NOOP("Colours", "Gray"),
    QT_TRANSLATE_NOOP("Colours", "Silver"), QT_TRANSLATE_NOOP("Colours", "Red"),
    QT_TRANSLATE_NOOP("Colours", "Lime"), QT_TRANSLATE_NOOP("Colours", "Yellow"),
    QT_TRANSLATE_NOOP("Colours", "Blue"), QT_TRANSLATE_NOOP("Colours", "Fuchsia"),
    QT_TRANSLATE_NOOP("Colours", "Aqua"), QT_TRANSLATE_NOOP("Colours", "White"),
    QT_TRANSLATE_NOOP("Colours", "Money Green"), QT_TRANSLATE_NOOP("Colours", "Sky Blue"),
    QT_TRANSLATE_NOOP("Colours", "Cream"), QT_TRANSLATE_NOOP("Colours", "Medium Gray"),
    QT_TRANSLATE_NOOP("Colours", "Desktop"), QT_TRANSLATE_NOOP("Colours", "Window"),
    QT_TRANSLATE_NOOP("Colours", "Window Text"), QT_TRANSLATE_NOOP("Colours", "Highlight"),
    QT_TRANSLATE_NOOP("Colours", "Highlight Text"), QT_TRANSLATE_NOOP("Colours", "Button Face"),
    QT_TRANSLATE_NOOP("Colours", "Gray Text"), QT_TRANSLATE_NOOP("Colours", "Button Text"),
};

// Each choice's Value is stored as the item's data, which ColourOfList and ShowColour's findData
// read back. Names are translated in the "Colours" context that kColourNames marks.
QComboBox* ColourList(const char* name, QWidget* parent)
{
    auto* list = Named(new QComboBox(parent), name);
    for (const TWmColorChoice& choice : WatermarkColorChoices())
        list->addItem(SwatchOf(ColorOf(choice.Value)), QCoreApplication::translate("Colours", choice.Name),
                      choice.Value);
    return list;
}

// With no current item the data is an invalid QVariant, and toUInt then gives 0.
TWmColor ColourOfList(const QComboBox& list) { return list.currentData().toUInt(); }

// Shows the colour, adding it to the list when the list does not offer it.
void ShowColour(QComboBox& list, TWmColor colour)
{
    // findData compares stored colour values. A colour missing from the list gets one "Custom"
    // entry, and later calls with the same colour find that entry instead of adding another.
    int index = list.findData(colour);
    if (index < 0) {
        list.addItem(SwatchOf(ColorOf(colour)), QCoreApplication::translate("Colours", "Custom"), colour);
        index = list.count() - 1;
    }
    list.setCurrentIndex(index);
}

// A transparent box with a red cross: the place of a picture that cannot be read.
QImage MissingPicture(int width, int height)
{
    // Sizes are clamped to 8..kMaxArtSide, so a stored size of 0 or one past the limit still gives
    // a box that can be drawn; 0 by 5000 becomes 8 by at most kMaxArtSide.
    QImage box(std::clamp(width, 8, kMaxArtSide), std::clamp(height, 8, kMaxArtSide),
               QImage::Format_ARGB32_Premultiplied);
    box.fill(QColor(255, 0, 0, 60));
    QPainter painter(&box);
    painter.setPen(QPen(Qt::red, 2));
    // Inset by one pixel so the 2-pixel pen stays inside the box.
    painter.drawRect(box.rect().adjusted(1, 1, -1, -1));
    painter.drawLine(box.rect().topLeft(), box.rect().bottomRight());
    painter.drawLine(box.rect().topRight(), box.rect().bottomLeft());
    return box;
}

constexpr int kRowHeight = 24;
const QColor kRowFill(0xF6, 0xF7, 0xF8);
const QColor kFocusFill(0xB9, 0xCC, 0xEC);
const QColor kFocusFrame(0x7A, 0xA0, 0xDA);

// The rows: light ground, the selected one framed, a glyph for the kind and the text cut short.
class TItemRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Width comes from the base delegate and height is always kRowHeight; with uniform item sizes
    // set on the list, every row is 24 pixels high.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight};
    }

    // Draws the whole row itself, without the style. save and restore keep pen and font changes
    // from reaching the next row.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        const QRect row = option.rect;
        painter->fillRect(row, kRowFill);
        if (option.state & QStyle::State_Selected) {
            // The fill is inset by 2 on every side. The frame is inset by 1 at the left and top
            // but by 2 at the right and bottom, because drawRect's outline reaches one pixel past
            // its width and height.
            painter->fillRect(row.adjusted(2, 2, -2, -2), kFocusFill);
            painter->setPen(kFocusFrame);
            painter->drawRect(row.adjusted(1, 1, -2, -2));
        }
        // Qt::UserRole holds the item's Kind, set in AddRow. A picture item gets a framed peak
        // glyph; any other kind gets a bold "T".
        const bool picture = index.data(Qt::UserRole).toInt() == wkImage;
        // A 16x16 glyph box 4 pixels in from the left and centred vertically: in a 24-pixel row it
        // starts 4 pixels down.
        const QRect icon(row.left() + 4, row.top() + (row.height() - 16) / 2, 16, 16);
        painter->setPen(QColor(0x44, 0x55, 0x77));
        if (picture) {
            painter->drawRect(icon.adjusted(0, 1, -1, -2));
            painter->drawLine(icon.left() + 2, icon.bottom() - 4, icon.left() + 7, icon.top() + 6);
            painter->drawLine(icon.left() + 7, icon.top() + 6, icon.right() - 2, icon.bottom() - 4);
        } else {
            QFont glyph = painter->font();
            glyph.setBold(true);
            painter->setFont(glyph);
            painter->drawText(icon, Qt::AlignCenter, QStringLiteral("T"));
            // Puts back the option's font so the row text is not bold.
            painter->setFont(option.font);
        }
        painter->setPen(option.palette.color(QPalette::Text));
        // Text starts 24 pixels in, past the glyph (4 + 16 + 4).
        const QRect text = row.adjusted(24, 0, -4, 0);
        // Middle elision keeps both the start and the end of a long file path visible.
        painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                          option.fontMetrics.elidedText(index.data().toString(), Qt::ElideMiddle, text.width()));
        painter->restore();
    }
};

} // namespace

// Builds the controls, then sets the image chooser to a file dialog whose result is empty on
// cancel; btnAddImageClick treats an empty name as cancel.
TfrmWaterMark::TfrmWaterMark(QWidget* parent) : TPlayerDialog(parent, "frmWaterMark", tr("Water Mark"), kSize)
{
    CreateControls();
    // ChooseImageFile is a replaceable callable, and btnAddImageClick checks that it is set before
    // calling it.
    ChooseImageFile = [this] {
        return QFileDialog::getOpenFileName(this, tr("Watermark"), QString(),
                                            tr("Picture files (*.png *.bmp *.jpg *.jpeg *.gif);;"
                                               "Bitmap files (*.bmp);;All files (*)"))
            .toStdString();
    };
    LoadPlayerLibraries();
}

TfrmWaterMark::~TfrmWaterMark() { Shutdown(); }

void TfrmWaterMark::CreateControls()
{
    // Presses on a layer select its row, and drags write the new place back into the item.
    ImgView = Named(new TWatermarkStage(this), "ImgView");
    ImgView->setGeometry(10, 10, 592, 427);
    connect(ImgView, &TWatermarkStage::LayerPressed, this, &TfrmWaterMark::StageLayerPressed);
    connect(ImgView, &TWatermarkStage::LayerMoved, this, &TfrmWaterMark::StageLayerMoved);
    // The player draws here unseen; the stage shows the frames it hands over.
    CreateHiddenScreen("imgPreview", 40, [this] { ShowFrame(); });

    QWidget* pnlPlayer = PlayerPanel("pnlPlayer", QRect(10, 442, 592, 52), this);
    CreateSeekBar(pnlPlayer, QRect(6, 4, 580, 18));
    CreatePlayerButtons(pnlPlayer, tr("Play"), tr("Pause"));
    imgbtnPlay->setGeometry(6, 22, 28, 28);
    imgbtnpause->setGeometry(38, 22, 28, 28);
    // Play and Pause start disabled; EnablePlayer sets them once a file is open.
    for (QToolButton* button : {imgbtnPlay, imgbtnpause}) {
        button->setAutoRaise(true);
        button->setEnabled(false);
    }
    // lblTime shows the time of the frame on the stage, and lblPTS the file's length, set in
    // VAVoduriFileOpen.
    std::tie(lblTime, lblPTS) = PlayerClocks(QRect(76, 28, 508, 18), 90, kStoppedTime, pnlPlayer);

    lsbox = Named(new QListWidget(this), "lsbox");
    lsbox->setGeometry(612, 10, 308, 160);
    lsbox->setItemDelegate(new TItemRowDelegate(lsbox));
    lsbox->setUniformItemSizes(true);
    lsbox->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A child of the viewport, so the rectangle lsboxDblClick takes from visualItemRect places it
    // directly over the row. The event filter catches its Enter and Escape.
    edt1 = Named(new QLineEdit(lsbox->viewport()), "edt1");
    edt1->hide();
    edt1->installEventFilter(this);
    btnAddText = Named(new QPushButton(tr("Add Text"), this), "btnAddText");
    btnAddText->setGeometry(612, 176, 150, 26);
    btnAddImage = Named(new QPushButton(tr("Add Image"), this), "btnAddImage");
    btnAddImage->setGeometry(770, 176, 150, 26);
    btnDelete = Named(new QPushButton(tr("Delete"), this), "btnDelete");
    btnDelete->setGeometry(612, 206, 98, 26);
    btnUp = Named(new QPushButton(tr("Up"), this), "btnUp");
    btnUp->setGeometry(717, 206, 98, 26);
    btnDown = Named(new QPushButton(tr("Down"), this), "btnDown");
    btnDown->setGeometry(822, 206, 98, 26);

    CreatePositionGroup()->setGeometry(612, 238, 308, 118);
    CreateRangeGroup()->setGeometry(612, 362, 308, 132);
    CreateFontGroup()->setGeometry(10, 502, 592, 96);
    CreateBackgroundGroup()->setGeometry(612, 502, 308, 96);

    btnHelp = CreateFootRow({612, 28, 10, 730, 830}, "btnHelp", tr("&Help"), tr("Ok"), tr("Cancel"), tr("Close"));
    // A focused auto-default button would be pressed by Enter; turning that off leaves Enter to
    // the dialog's own buttons.
    for (QPushButton* button : {btnAddText, btnAddImage, btnDelete, btnUp, btnDown})
        button->setAutoDefault(false);

    connect(btnAddText, &QPushButton::clicked, this, &TfrmWaterMark::btnAddTextClick);
    connect(btnAddImage, &QPushButton::clicked, this, &TfrmWaterMark::btnAddImageClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmWaterMark::btnDeleteClick);
    connect(btnUp, &QPushButton::clicked, this, &TfrmWaterMark::btnUpClick);
    connect(btnDown, &QPushButton::clicked, this, &TfrmWaterMark::btnDownClick);
    // Fires only on the user's choice: every place that changes rows or the current row from code
    // blocks lsbox's signals.
    connect(lsbox, &QListWidget::currentRowChanged, this, &TfrmWaterMark::lsboxClick);
    connect(lsbox, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { lsboxDblClick(lsbox->row(item)); });
    // textEdited comes only from typing, so the setText in lsboxDblClick does not write into the
    // item.
    connect(edt1, &QLineEdit::textEdited, this, &TfrmWaterMark::edt1Change);
    // Any end of editing, including loss of focus, hides the in-place editor.
    connect(edt1, &QLineEdit::editingFinished, edt1, &QWidget::hide);
    connect(btnHelp, &QPushButton::clicked, this, &TfrmWaterMark::btnHelpClick);
}

QWidget* TfrmWaterMark::CreatePositionGroup()
{
    auto* group = Named(new QGroupBox(tr("Position"), this), "grpPosition");
    // Each row: caption marked for translation, bar and box members with object names, and the
    // bar's maximum; the captions are translated when the loop runs tr(caption).
    const std::tuple<const char*, QSlider**, const char*, QLineEdit**, const char*, int> rows[] = {
        {QT_TR_NOOP("Horizontal Position:"), &trcTextHoriz, "trcTextHoriz", &edtTextHoriz, "edtTextHoriz", 100},
        {QT_TR_NOOP("Vertical Position:"), &trcTextVert, "trcTextVert", &edtTextVert, "edtTextVert", 100},
        {QT_TR_NOOP("Transparency:"), &trcTextTran, "trcTextTran", &edtTextTran, "edtTextTran", 255},
    };
    int y = 22;
    for (const auto& [caption, bar, barName, box, boxName, max] : rows) {
        Caption(tr(caption), group)->setGeometry(8, y, 118, 22);
        *bar = PlainBar(barName, max, group);
        (*bar)->setGeometry(128, y, 118, 22);
        *box = ValueBox(boxName, group);
        (*box)->setGeometry(250, y, 50, 22);
        // Rows at y 22, 52 and 82.
        y += 30;
    }
    connect(trcTextHoriz, &QSlider::valueChanged, this, &TfrmWaterMark::trcTextHorizChange);
    connect(trcTextVert, &QSlider::valueChanged, this, &TfrmWaterMark::trcTextVertChange);
    connect(trcTextTran, &QSlider::valueChanged, this, &TfrmWaterMark::trcTextTranChange);
    return group;
}

QWidget* TfrmWaterMark::CreateRangeGroup()
{
    auto* group = Named(new QGroupBox(tr("Time"), this), "grpRange");
    // The text keeps "\r\n", as its translations do; QLabel breaks lines at "\n".
    auto* label = new QLabel(tr("Set the period of time when a watermark will be \r\nshow in the video")
                                 .replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                             group);
    label->setGeometry(8, 18, 292, 34);
    trcRange = Named(new TTrackBar2(group), "trcRange");
    trcRange->setGeometry(8, 54, 292, 26);
    // Two thumbs: PositionL is the item's start second and PositionU its end second.
    trcRange->SetSecondThumb(true);
    trcRange->SetThumbStyle(tsRectangle);
    trcRange->SetTickStyle(tiLine);
    trcRange->SetTickOrientation(toBottomRight);
    trcRange->SetTrackSize(6);
    trcRange->SetThumbSize(14);
    connect(trcRange, &TTrackBar2::OnChange, this, &TfrmWaterMark::trcRangeChange);

    // One row each for the start and the end: the time, one second later, one second earlier.
    const std::tuple<const char*, QLineEdit**, const char*, QToolButton**, const char*, QToolButton**, const char*>
        rows[] = {{QT_TR_NOOP("Start time:"), &edtStart, "edtStart", &btnStartUp1, "btnStartUp1", &btnStartUpStartDown,
                   "btnStartUpStartDown"},
                  {QT_TR_NOOP("End Time:"), &edtEnd, "edtEnd", &btnStartUpEndUp, "btnStartUpEndUp", &btnStartUpEndDown,
                   "btnStartUpEndDown"}};
    // Start row at y 82, end row at y 106.
    int y = 82;
    for (const auto& [caption, edit, editName, later, laterName, earlier, earlierName] : rows) {
        Caption(tr(caption), group)->setGeometry(8, y, 80, 22);
        *edit = ValueBox(editName, group);
        (*edit)->setGeometry(90, y, 80, 22);
        *later = ArrowButton(laterName, Qt::UpArrow, tr("One second later"), group);
        (*later)->move(176, y);
        *earlier = ArrowButton(earlierName, Qt::DownArrow, tr("One second earlier"), group);
        (*earlier)->move(200, y);
        y += 24;
    }
    // false moves the lower (start) thumb and true the upper (end) thumb, each by one second; the
    // thumb's move then reaches trcRangeChange.
    const std::pair<QToolButton*, std::pair<bool, int>> nudges[] = {{btnStartUp1, {false, 1}},
                                                                   {btnStartUpStartDown, {false, -1}},
                                                                   {btnStartUpEndUp, {true, 1}},
                                                                   {btnStartUpEndDown, {true, -1}}};
    for (const auto& [button, nudge] : nudges)
        connect(button, &QToolButton::clicked, this, [this, upper = nudge.first, step = nudge.second] {
            if (upper)
                trcRange->SetPositionU(trcRange->PositionU() + step);
            else
                trcRange->SetPositionL(trcRange->PositionL() + step);
        });
    return group;
}

QWidget* TfrmWaterMark::CreateFontGroup()
{
    auto* group = Named(new QGroupBox(tr("Font"), this), "grpFont");
    // A caption wider in translation takes its room from the font list.
    QLabel* fontCaption = Caption(tr("Font:"), group);
    // The caption is at least 36 pixels wide, or its text width plus 2; a 50-pixel caption puts
    // the font list at x 60 with width 176.
    const int fontCaptionWidth = std::max(36, fontCaption->fontMetrics().horizontalAdvance(fontCaption->text()) + 2);
    fontCaption->setGeometry(8, 24, fontCaptionWidth, 24);
    suiFontCmb = Named(new QFontComboBox(group), "suiFontCmb");
    // The list ends at x 236 whatever the caption's width, since 10 + w + 226 − w = 236.
    suiFontCmb->setGeometry(10 + fontCaptionWidth, 24, 226 - fontCaptionWidth, 24);
    Caption(tr("Font Size:"), group)->setGeometry(246, 24, 62, 24);
    suiFontSizeCmb = Named(new QComboBox(group), "suiFontSizeCmb");
    suiFontSizeCmb->setGeometry(310, 24, 62, 24);
    // Item index = size − kFirstFontSize; the font-size handler, ChosenFont and ShowSelected rely
    // on this mapping.
    for (int size = kFirstFontSize; size <= kLastFontSize; ++size)
        suiFontSizeCmb->addItem(QString::number(size));
    Caption(tr("Font Color:"), group)->setGeometry(382, 24, 68, 24);
    suiColorBoxcmb = ColourList("suiColorBoxcmb", group);
    suiColorBoxcmb->setGeometry(452, 24, 130, 24);
    Caption(tr("Font Style:"), group)->setGeometry(8, 60, 70, 24);
    suiChkBold = Named(new QCheckBox(tr("Bold"), group), "suiChkBold");
    suiChkItalic = Named(new QCheckBox(tr("Italic"), group), "suiChkItalic");
    suiChkUnderline = Named(new QCheckBox(tr("Underline"), group), "suiChkUnderline");
    suiChkStrikeOut = Named(new QCheckBox(tr("Strikeout"), group), "suiChkStrikeOut");
    // Boxes at x 80, 190, 300 and 410, 110 apart; the last is 584 − 410 = 174 wide.
    int x = 80;
    const std::pair<QCheckBox*, int> styles[] = {
        {suiChkBold, fsBold}, {suiChkItalic, fsItalic}, {suiChkUnderline, fsUnderline}, {suiChkStrikeOut, fsStrikeOut}};
    for (const auto& [box, bit] : styles) {
        // The last box reaches the group's edge, for a longer translated caption.
        box->setGeometry(x, 60, box == suiChkStrikeOut ? 584 - x : 108, 24);
        x += 110;
        // Each box sets or clears its own style bit on the selected text item through LookChanged.
        connect(box, &QCheckBox::toggled, this, [this, styleBit = bit](bool on) {
            LookChanged([styleBit, on](TWmRec& item) {
                item.Font.Style = on ? (item.Font.Style | styleBit) : (item.Font.Style & ~styleBit);
            });
        });
    }
    connect(suiFontCmb, &QFontComboBox::currentFontChanged, this, [this](const QFont& font) {
        LookChanged([name = font.family().toStdString()](TWmRec& item) { item.Font.Name = name; });
    });
    connect(suiFontSizeCmb, &QComboBox::currentIndexChanged, this, [this](int index) {
        LookChanged([size = kFirstFontSize + index](TWmRec& item) { item.Font.Size = size; });
    });
    connect(suiColorBoxcmb, &QComboBox::currentIndexChanged, this, [this] {
        LookChanged([colour = ColourOfList(*suiColorBoxcmb)](TWmRec& item) { item.Font.Color = colour; });
    });
    return group;
}

QWidget* TfrmWaterMark::CreateBackgroundGroup()
{
    auto* group = Named(new QGroupBox(tr("Font background color"), this), "grpBackground");
    // rb1 and rb2 share a parent, so checking one unchecks the other.
    rb1 = Named(new QRadioButton(tr("Background color"), group), "rb1");
    rb1->setGeometry(10, 26, 140, 24);
    suiColorBoxbackground = ColourList("suiColorBoxbackground", group);
    suiColorBoxbackground->setGeometry(154, 26, 140, 24);
    rb2 = Named(new QRadioButton(tr("Transparent"), group), "rb2");
    rb2->setGeometry(10, 60, 140, 24);
    // clicked comes only from the user, not from setChecked, so ShowSelected sets the background
    // list's state itself.
    connect(rb1, &QRadioButton::clicked, this, [this] { rbBackgroundClick(true); });
    connect(rb2, &QRadioButton::clicked, this, [this] { rbBackgroundClick(false); });
    connect(suiColorBoxbackground, &QComboBox::currentIndexChanged, this, [this] {
        LookChanged([colour = ColourOfList(*suiColorBoxbackground)](TWmRec& item) { item.BackColor = colour; });
    });
    return group;
}

// Loads the items at once; FormShow, which opens the file, runs on a later pass of the event loop.
void TfrmWaterMark::RecordShown()
{
    LoadItems();
    QTimer::singleShot(0, this, &TfrmWaterMark::FormShow);
}

// Clears the stage, list and items, sets the controls to their defaults and loads the record's
// stored watermarks.
void TfrmWaterMark::LoadItems()
{
    const TlvFilesRecord& record = *m_Record;
    m_LengthUs = 0;
    // Until the player reports the file's own length, the length comes from the record's duration
    // alone.
    m_LengthSec = ItemLengthSec(0, record.DurationSec);
    // −1 means no frame is on the stage yet; AddRow and trcRangeChange skip layer visibility until
    // ShowFrame sets a frame time.
    m_ShownTime = -1;
    ImgView->ClearFrame();
    while (ImgView->LayerCount() > 0)
        ImgView->RemoveLayer(0);
    lsbox->clear();
    {
        // Blocked so the new ranges and value cannot reach the handlers; the bars stay 0..100
        // until FormShow knows the frame size.
        const QSignalBlocker blockers[] = {QSignalBlocker(trcTextHoriz), QSignalBlocker(trcTextVert),
                                           QSignalBlocker(trcTextTran)};
        trcTextHoriz->setRange(0, 100);
        trcTextVert->setRange(0, 100);
        trcTextTran->setValue(kNewItemAlpha);
        edtTextTran->setText(QString::number(kNewItemAlpha));
    }
    {
        // These signals are not blocked; m_Showing makes LookChanged ignore them.
        m_Showing = true;
        const QFont face(QStringLiteral("DejaVu Sans"));
        suiFontCmb->setCurrentFont(face);
        suiFontSizeCmb->setCurrentIndex(kFontSizeIndex);
        suiColorBoxcmb->setCurrentIndex(kFontColorIndex);
        suiColorBoxbackground->setCurrentIndex(kBackColorIndex);
        rb1->setChecked(true);
        m_Showing = false;
    }
    // At least 1, so the bar has a range even for a file of length 0.
    trcRange->SetMax(std::max(m_LengthSec, 1));
    trcRange->SetTickInterval(RangeTickInterval(m_LengthSec));
    trcRange->SetPositionL(0);
    // The range starts out covering the whole file.
    trcRange->SetPositionU(trcRange->Max());
    // Stored items come back even when the file cannot be played: "Ok" must not lose them.
    TWatermarkList stored;
    stored.Load(record.WaterMarks);
    // Empties m_Items, then copies item by item, so each item gets its list row and layer at the
    // same index.
    m_Items.Load({});
    for (int row = 0; row < stored.Count(); ++row) {
        m_Items.Append(stored.Item(row));
        AddRow(stored.Item(row));
    }
    // The last item is selected when any exist.
    if (m_Items.Count() > 0)
        SelectRow(m_Items.Count() - 1);
    EnableEditors();
}

// Does nothing if the record is gone or the dialog was closed before this queued call ran.
void TfrmWaterMark::FormShow()
{
    if (m_Record == nullptr || m_Closed)
        return;
    AttachPlayer(prFrames);
    m_Hooked = true;
    // m_Closed is checked again after opening; on failure or close m_Hooked is cleared and the
    // stage shows no frame.
    if (!OpenRecordFile() || m_Closed) {
        m_Hooked = false;
        return;
    }
    EnablePlayer(false, true, std::nullopt, true);
    // An empty size (no frame decoded) leaves the stage and the position bars as they were.
    const QSize size = SourceSize(VAVoduri.CurrentFrame());
    if (!size.isEmpty()) {
        ImgView->SetFrameSize(size.width(), size.height());
        // setRange can move a bar's value, which would otherwise reach the handlers and move the
        // item.
        const QSignalBlocker horizontal(trcTextHoriz), vertical(trcTextVert);
        trcTextHoriz->setRange(0, size.width());
        trcTextVert->setRange(0, size.height());
    }
    // Sets the bars again, now that their ranges fit the frame.
    ShowSelected();
    StartFrameTimer();
}

// duration is in microseconds: 90.6 s rounds to 91 on the length clock. The screen sizes are left
// unchanged.
void TfrmWaterMark::VAVoduriFileOpen(int64_t duration, int&, int&)
{
    m_LengthUs = duration;
    m_LengthSec = ItemLengthSec(duration, m_Record != nullptr ? m_Record->DurationSec : 0);
    lblPTS->setText(SecondsText(static_cast<int>(std::lround(static_cast<double>(duration) / 1e6))));
    {
        // Blocked so the new maximum does not reach trcRangeChange and overwrite the selected
        // item's times.
        const QSignalBlocker blocker(trcRange);
        trcRange->SetMax(std::max(m_LengthSec, 1));
        trcRange->SetTickInterval(RangeTickInterval(m_LengthSec));
    }
    ResetSeekBar();
    // A stored mute setting of 1 mutes the player; any other value, or none, leaves sound on.
    VAVoduri.SetMute(TIniFile(m_SettingsFile).ReadInteger(keys::kSettings, keys::kMute, 0) == 1);
}

// Only the end of playback is handled: the file rewinds, pauses and Play is enabled again.
void TfrmWaterMark::VAVoduriState(TPlayState state)
{
    if (state != psEnd)
        return;
    // The stage keeps following.
    RewindAndPause();
    EnablePlayer(true, false, std::nullopt, false);
}

// Takes the newest frame, marks it as used so it is shown only once, and returns at once when no
// new frame has arrived.
void TfrmWaterMark::ShowFrame()
{
    QImage frame;
    int64_t time = 0;
    const bool received = WithFrame([&](TFrame& newest) {
        const TBitmap24& bitmap = newest.Bitmap;
        if (!newest.Received || bitmap.Width() <= 0 || bitmap.Height() <= 0)
            return false;
        newest.Received = false;
        // The QImage wraps the bitmap's memory; convertToFormat makes a separate copy, so the
        // frame stays valid after WithFrame returns.
        frame = QImage(bitmap.Row(0), bitmap.Width(), bitmap.Height(), bitmap.Stride(), QImage::Format_BGR888)
                    .convertToFormat(QImage::Format_RGB32);
        time = newest.Time;
        return true;
    });
    if (!received)
        return;
    // The crop rectangle for a 640x360 frame with 10 cropped on each side runs from (10,10) to
    // (629,349).
    if (m_Record != nullptr) {
        // What a run keeps of the picture.
        QPainter painter(&frame);
        painter.setPen(QPen(kCropFrame, 2));
        painter.drawRect(QRect(QPoint(m_Record->CropLeft, m_Record->CropTop),
                               QPoint(frame.width() - m_Record->CropRight - 1,
                                      frame.height() - m_Record->CropBottom - 1)));
    }
    ImgView->SetFrame(frame);
    m_ShownTime = time;
    // Each layer shows only if its item's time range covers this frame's time.
    for (int row = 0; row < m_Items.Count(); ++row)
        ImgView->SetLayerVisible(row, ItemShownAt(m_Items.Item(row), time));
    lblTime->setText(SecondsText(static_cast<int>(std::lround(static_cast<double>(time) / 1e6))));
    ShowSeekPosition(time);
}

// Text items get a drawn text box; a picture that cannot be loaded becomes a red-crossed box of
// the item's stored size.
QImage TfrmWaterMark::LayerPicture(const TWmRec& item) const
{
    if (item.Kind != wkImage)
        return TextBoxImage(item);
    QImage picture;
    std::string error;
    return LoadWatermarkPicture(item.ImageFile, picture, error) ? picture
                                                                : MissingPicture(item.ImageWidth, item.ImageHeight);
}

// The new row goes at the end of both the list and the stage, so its index matches the item just
// appended to m_Items.
void TfrmWaterMark::AddRow(const TWmRec& item)
{
    const int row = lsbox->count();
    auto* entry = new QListWidgetItem(Text(item.Kind == wkImage ? item.ImageFile : item.Text));
    entry->setData(Qt::UserRole, item.Kind);
    entry->setToolTip(entry->text());
    {
        // Blocked so adding the first row, which makes it current, does not reach lsboxClick.
        const QSignalBlocker blocker(lsbox);
        lsbox->addItem(entry);
    }
    ImgView->InsertLayer(row, LayerPicture(item), QPoint(ItemLeft(item), ItemTop(item)), ItemAlpha(item));
    if (m_ShownTime >= 0)
        ImgView->SetLayerVisible(row, ItemShownAt(item, m_ShownTime));
}

// The list and stage take the row back from m_Items.Selected() rather than from the argument.
void TfrmWaterMark::SelectRow(int row)
{
    m_Items.Select(row);
    {
        const QSignalBlocker blocker(lsbox);
        lsbox->setCurrentRow(m_Items.Selected());
    }
    ImgView->SelectLayer(m_Items.Selected());
    ShowSelected();
}

// Fills every control from the selected item with m_Showing set, so no handler writes the values
// back; with no item it does nothing.
void TfrmWaterMark::ShowSelected()
{
    const TWmRec* item = m_Items.Current();
    if (item == nullptr)
        return;
    m_Showing = true;
    trcTextHoriz->setValue(ItemLeft(*item));
    edtTextHoriz->setText(QString::number(ItemLeft(*item)));
    trcTextVert->setValue(ItemTop(*item));
    edtTextVert->setText(QString::number(ItemTop(*item)));
    trcTextTran->setValue(ItemAlpha(*item));
    edtTextTran->setText(QString::number(ItemAlpha(*item)));
    const int start = item->StartSec, end = item->EndSec;
    // The maximum is raised to the item's end, so an item ending past the file's length still fits
    // on the bar.
    trcRange->SetMax(std::max({trcRange->Max(), end, 1}));
    trcRange->SetPositionU(end);
    trcRange->SetPositionL(start);
    trcRange->SetPositionU(end);
    edtStart->setText(SecondsText(start));
    edtEnd->setText(SecondsText(end));
    // Font controls are filled only for text items; for a picture they keep their last values and
    // are disabled.
    const bool text = item->Kind != wkImage;
    if (text) {
        suiFontCmb->setCurrentFont(QFont(Text(item->Font.Name)));
        suiFontSizeCmb->setCurrentIndex(std::clamp(item->Font.Size, kFirstFontSize, kLastFontSize) - kFirstFontSize);
        ShowColour(*suiColorBoxcmb, item->Font.Color);
        ShowColour(*suiColorBoxbackground, item->BackColor);
        suiChkBold->setChecked((item->Font.Style & fsBold) != 0);
        suiChkItalic->setChecked((item->Font.Style & fsItalic) != 0);
        suiChkUnderline->setChecked((item->Font.Style & fsUnderline) != 0);
        suiChkStrikeOut->setChecked((item->Font.Style & fsStrikeOut) != 0);
        (item->HasBackColor ? rb1 : rb2)->setChecked(true);
    }
    for (QWidget* control : std::initializer_list<QWidget*>{rb1, rb2, suiColorBoxcmb, suiFontCmb, suiFontSizeCmb,
                                                            suiChkBold, suiChkItalic, suiChkUnderline,
                                                            suiChkStrikeOut})
        control->setEnabled(text);
    // The background list is usable only for a text item that has a background colour.
    suiColorBoxbackground->setEnabled(text && item->HasBackColor);
    m_Showing = false;
}

// Enables or disables every editor at once by m_Items.EditorsEnabled(); ShowSelected then disables
// the font controls again for a picture.
void TfrmWaterMark::EnableEditors()
{
    const bool enabled = m_Items.EditorsEnabled();
    for (QWidget* control : std::initializer_list<QWidget*>{
             trcTextHoriz, trcTextVert, trcTextTran, edtTextHoriz, edtTextVert, edtTextTran, trcRange, edtStart,
             edtEnd, btnStartUp1, btnStartUpStartDown, btnStartUpEndUp, btnStartUpEndDown, rb1, rb2,
             suiColorBoxbackground, suiColorBoxcmb, suiFontCmb, suiFontSizeCmb, suiChkBold, suiChkItalic,
             suiChkUnderline, suiChkStrikeOut, btnDelete, btnUp, btnDown})
        control->setEnabled(enabled);
    if (enabled)
        ShowSelected(); // the kind of the selected item decides over the font controls
}

// Builds a font from the controls; a size list with no current index (−1) gives the first size.
TWmFont TfrmWaterMark::ChosenFont() const
{
    TWmFont font;
    font.Name = suiFontCmb->currentFont().family().toStdString();
    font.Size = kFirstFontSize + std::max(suiFontSizeCmb->currentIndex(), 0);
    font.Color = ColourOfList(*suiColorBoxcmb);
    font.Style = (suiChkBold->isChecked() ? fsBold : 0) | (suiChkItalic->isChecked() ? fsItalic : 0) |
                 (suiChkUnderline->isChecked() ? fsUnderline : 0) | (suiChkStrikeOut->isChecked() ? fsStrikeOut : 0);
    return font;
}

// Measures the text in its font, stores the box size in the item and redraws its layer; does
// nothing for picture items or with no selection.
void TfrmWaterMark::RebuildTextLayer()
{
    TWmRec* item = m_Items.Current();
    if (item == nullptr || item->Kind == wkImage)
        return;
    const QSize box = TextBoxSize(Text(item->Text), FontOf(item->Font));
    item->TextWidth = box.width();
    item->TextHeight = box.height();
    ImgView->SetLayerPicture(m_Items.Selected(), TextBoxImage(*item));
}

// The new item uses the chosen font, the background colour, the transparency bar's value and the
// whole length, centred in the visible stage; the in-place editor then opens on it.
void TfrmWaterMark::btnAddTextClick()
{
    edt1->hide();
    const TWmFont font = ChosenFont();
    const QSize box = TextBoxSize(QString::fromLatin1(kNewTextRow), FontOf(font));
    const QPointF centre = ImgView->VisibleCentre();
    const TWmRec item = NewTextItem(kNewTextRow, font, ColourOfList(*suiColorBoxbackground), box.width(),
                                    box.height(), trcTextTran->value(), m_LengthSec, centre.x(), centre.y());
    m_Items.Append(item);
    AddRow(item);
    // Brings the list, stage and controls to the selection m_Items holds after the append.
    SelectRow(m_Items.Selected());
    EnableEditors();
    lsboxDblClick(m_Items.Selected());
}

void TfrmWaterMark::btnAddImageClick()
{
    edt1->hide();
    // An empty name means no file was chosen, or no chooser is set.
    const std::string file = ChooseImageFile ? ChooseImageFile() : std::string();
    if (file.empty())
        return;
    QImage picture;
    std::string error;
    // Refused before a row is added: no row is left without its item.
    if (!LoadWatermarkPicture(file, picture, error)) {
        MessageService().Show("Water Mark", error, TMsgIcon::Warning, mbOk);
        return;
    }
    const QPointF centre = ImgView->VisibleCentre();
    const TWmRec item = NewImageItem(file, picture.width(), picture.height(), trcTextTran->value(), m_LengthSec,
                                     centre.x(), centre.y());
    m_Items.Append(item);
    AddRow(item);
    SelectRow(m_Items.Selected());
    EnableEditors();
}

// The row is read before the delete, so the same index is removed from the stage and the list;
// takeItem gives up the item, which is deleted here.
void TfrmWaterMark::btnDeleteClick()
{
    const int row = m_Items.Selected();
    if (row < 0)
        return;
    edt1->hide();
    m_Items.DeleteSelected();
    ImgView->RemoveLayer(row);
    {
        const QSignalBlocker blocker(lsbox);
        delete lsbox->takeItem(row);
    }
    SelectRow(m_Items.Selected());
    EnableEditors();
}

void TfrmWaterMark::btnUpClick()
{
    // The old row is read before the move. When MoveSelectedUp reports no move, the list and stage
    // stay as they are.
    const int row = m_Items.Selected();
    if (!m_Items.MoveSelectedUp())
        return;
    ImgView->SwapLayers(row, row - 1);
    // The blocker lasts to the end, through SelectRow.
    const QSignalBlocker blocker(lsbox);
    lsbox->insertItem(row - 1, lsbox->takeItem(row));
    SelectRow(row - 1);
}

void TfrmWaterMark::btnDownClick()
{
    const int row = m_Items.Selected();
    if (!m_Items.MoveSelectedDown())
        return;
    ImgView->SwapLayers(row, row + 1);
    const QSignalBlocker blocker(lsbox);
    lsbox->insertItem(row + 1, lsbox->takeItem(row));
    SelectRow(row + 1);
}

// −1 comes when the list has no current row and is ignored.
void TfrmWaterMark::lsboxClick(int row)
{
    if (row >= 0)
        SelectRow(row);
}

// Only text rows open the editor, placed over the row past its glyph and almost as wide as the
// viewport.
void TfrmWaterMark::lsboxDblClick(int row)
{
    if (row < 0 || row >= m_Items.Count() || m_Items.Item(row).Kind == wkImage)
        return;
    SelectRow(row);
    const QRect place = lsbox->visualItemRect(lsbox->item(row));
    edt1->setGeometry(21, place.top() + 2, lsbox->viewport()->width() - 25, 20);
    edt1->setText(Text(m_Items.Item(row).Text));
    edt1->selectAll();
    edt1->show();
    edt1->setFocus();
}

// Each keystroke updates the item's text, its row and tooltip, and resizes and redraws its layer.
void TfrmWaterMark::edt1Change(const QString& text)
{
    TWmRec* item = m_Items.Current();
    if (item == nullptr || item->Kind == wkImage)
        return;
    item->Text = text.toStdString();
    lsbox->item(m_Items.Selected())->setText(text);
    lsbox->item(m_Items.Selected())->setToolTip(text);
    RebuildTextLayer();
}

// A press on the stage ends in-place editing and selects the pressed layer's row.
void TfrmWaterMark::StageLayerPressed(int index)
{
    edt1->hide();
    SelectRow(index);
}

// Writes the picture or text position by the item's kind; ShowSelected then updates the bars with
// m_Showing set, so nothing is written back.
void TfrmWaterMark::StageLayerMoved(int index, QPoint topLeft)
{
    if (index < 0 || index >= m_Items.Count())
        return;
    TWmRec& item = m_Items.Item(index);
    (item.Kind == wkImage ? item.ImageLeft : item.TextLeft) = topLeft.x();
    (item.Kind == wkImage ? item.ImageTop : item.TextTop) = topLeft.y();
    if (index == m_Items.Selected())
        ShowSelected();
}

// The value box always follows the bar. Before FormShow widens it the bar runs 0..100, so an item
// at x 300 is not pulled to 100 when the bar moves.
void TfrmWaterMark::trcTextHorizChange(int value)
{
    edtTextHoriz->setText(QString::number(value));
    TWmRec* item = m_Items.Current();
    // A layer out of the bar's reach stays where it is.
    if (m_Showing || item == nullptr || ItemLeft(*item) < trcTextHoriz->minimum() ||
        ItemLeft(*item) > trcTextHoriz->maximum())
        return;
    (item->Kind == wkImage ? item->ImageLeft : item->TextLeft) = value;
    ImgView->SetLayerPosition(m_Items.Selected(), QPoint(ItemLeft(*item), ItemTop(*item)));
}

void TfrmWaterMark::trcTextVertChange(int value)
{
    edtTextVert->setText(QString::number(value));
    TWmRec* item = m_Items.Current();
    if (m_Showing || item == nullptr || ItemTop(*item) < trcTextVert->minimum() ||
        ItemTop(*item) > trcTextVert->maximum())
        return;
    (item->Kind == wkImage ? item->ImageTop : item->TextTop) = value;
    ImgView->SetLayerPosition(m_Items.Selected(), QPoint(ItemLeft(*item), ItemTop(*item)));
}

// Transparency runs 0..255 and goes to the picture or text alpha by kind.
void TfrmWaterMark::trcTextTranChange(int value)
{
    edtTextTran->setText(QString::number(value));
    TWmRec* item = m_Items.Current();
    if (m_Showing || item == nullptr)
        return;
    (item->Kind == wkImage ? item->ImageAlpha : item->TextAlpha) = value;
    ImgView->SetLayerAlpha(m_Items.Selected(), value);
}

// The start and end boxes always follow the bar; the item's times, and its layer's visibility at
// the shown frame's time, change only outside ShowSelected.
void TfrmWaterMark::trcRangeChange()
{
    edtStart->setText(SecondsText(trcRange->PositionL()));
    edtEnd->setText(SecondsText(trcRange->PositionU()));
    TWmRec* item = m_Items.Current();
    if (m_Showing || item == nullptr)
        return;
    item->StartSec = trcRange->PositionL();
    item->EndSec = trcRange->PositionU();
    const int row = m_Items.Selected();
    if (m_ShownTime >= 0)
        ImgView->SetLayerVisible(row, ItemShownAt(*item, m_ShownTime));
}

// Applies a font or background change only to a selected text item, then redraws its layer at the
// new size.
void TfrmWaterMark::LookChanged(const std::function<void(TWmRec&)>& change)
{
    TWmRec* item = m_Items.Current();
    if (m_Showing || item == nullptr || item->Kind == wkImage)
        return;
    change(*item);
    RebuildTextLayer();
}

// The list is enabled or disabled at once, even with no text item selected.
void TfrmWaterMark::rbBackgroundClick(bool hasBackColor)
{
    suiColorBoxbackground->setEnabled(hasBackColor);
    LookChanged([hasBackColor](TWmRec& item) { item.HasBackColor = hasBackColor; });
}

// Ignored until a file is open.
void TfrmWaterMark::imgbtnPlayClick()
{
    if (!VAVoduri.IsOpen())
        return;
    ResumePaused();
    EnablePlayer(false, true, std::nullopt, true);
}

void TfrmWaterMark::imgbtnPauseClick()
{
    VAVoduri.Pause();
    EnablePlayer(true, false);
}

// Returning true keeps Enter and Escape from the editor and from the dialog's buttons.
bool TfrmWaterMark::eventFilter(QObject* watched, QEvent* event)
{
    // Enter and Escape end the in-place editing; they do not close the dialog.
    if (watched == edt1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            edt1->hide();
            lsbox->setFocus();
            return true;
        }
    }
    // Other events go to the seek bar handling before the base class.
    if (SeekBarEvent(watched, event, kSeekReserve))
        return true;
    return QDialog::eventFilter(watched, event);
}

// Opens the help address only when one is set.
void TfrmWaterMark::btnHelpClick()
{
    if (GlobalObject != nullptr && !GlobalObject->HelpUrl().empty())
        DesktopShell().OpenUrl(GlobalObject->HelpUrl());
}

// Stores the items into the record and marks them stored; with no record the dialog just closes.
void TfrmWaterMark::btnOkClick()
{
    if (m_Record != nullptr) {
        m_Record->WaterMarks = m_Items.Items();
        m_Stored = true;
    }
    accept();
}

// Ends in-place editing and clears m_Hooked, which FormShow set when it attached the player.
void TfrmWaterMark::Closing()
{
    edt1->hide();
    m_Hooked = false;
}

} // namespace tarnwick
