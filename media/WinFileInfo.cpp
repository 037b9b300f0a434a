#include "media/WinFileInfo.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>
#include <string_view>

namespace tarnwick {

namespace {

constexpr int kWidth = 420;
constexpr int kHeight = 460;

QString Q(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QLineEdit* ValueField(const char* name, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setReadOnly(true);
    return field;
}

// Caption and value rows whose captions share one width, so that the value
// columns of all groups line up.
QGridLayout* Rows(QWidget* parent, std::initializer_list<std::pair<const char*, QWidget*>> rows, int captionWidth)
{
    auto* grid = new QGridLayout(parent);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    grid->setColumnMinimumWidth(0, captionWidth);
    grid->setColumnStretch(1, 1);
    int row = 0;
    for (const auto& [caption, value] : rows) {
        auto* label = new QLabel(QCoreApplication::translate("FileInfo", caption), parent);
        label->setProperty("role", QStringLiteral("caption"));
        label->setBuddy(value);
        grid->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(value, row, 1);
        ++row;
    }
    return grid;
}

void ShowValue(QLineEdit* field, const std::string& text)
{
    field->setText(Q(text));
    field->setCursorPosition(0); // the start of a long text, not its end
    const bool fits = field->fontMetrics().horizontalAdvance(field->text()) < field->contentsRect().width() - 8;
    field->setToolTip(fits ? QString() : field->text());
}

} // namespace

TfrmFileInfo::TfrmFileInfo(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmFileInfo"));
    setWindowTitle(tr("File infomation"));
    setModal(true);
    setFixedSize(kWidth, kHeight);
    CreateControls();
}

void TfrmFileInfo::CreateControls()
{
    lblSourceName = new QLabel(this);
    lblSourceName->setObjectName(QStringLiteral("lblSourceName"));
    lblFileLength = new QLabel(this);
    lblFileLength->setObjectName(QStringLiteral("lblFileLength"));

    grpbx1 = new QGroupBox(tr("Video "), this);
    grpbx1->setObjectName(QStringLiteral("grpbx1"));
    edtFormat = ValueField("edtFormat", grpbx1);
    edtResloution = ValueField("edtResloution", grpbx1);
    edtBitRate = ValueField("edtBitRate", grpbx1);
    edtFrameRate = ValueField("edtFrameRate", grpbx1);
    edtTotalFrame = ValueField("edtTotalFrame", grpbx1);

    grpbx2 = new QGroupBox(tr("Audio"), this);
    grpbx2->setObjectName(QStringLiteral("grpbx2"));
    edtAudioForamt = ValueField("edtAudioForamt", grpbx2);
    edtAudioBitRate = ValueField("edtAudioBitRate", grpbx2);
    edtSampleRate = ValueField("edtSampleRate", grpbx2);
    edtChannel = ValueField("edtChannel", grpbx2);

    btn1 = new QPushButton(tr("&Ok"), this);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn1->setDefault(true);
    connect(btn1, &QPushButton::clicked, this, &QDialog::accept);

    // The widest caption sets the caption column of every block.
    int captionWidth = 0;
    for (const char* caption :
         {QT_TRANSLATE_NOOP("FileInfo", "File Name:"), QT_TRANSLATE_NOOP("FileInfo", "Duration:"),
          QT_TRANSLATE_NOOP("FileInfo", "Format:"), QT_TRANSLATE_NOOP("FileInfo", "Resloution:"),
          QT_TRANSLATE_NOOP("FileInfo", "Bit Rate:"), QT_TRANSLATE_NOOP("FileInfo", "Frame Rate:"),
          QT_TRANSLATE_NOOP("FileInfo", "Total Frame:"), QT_TRANSLATE_NOOP("FileInfo", "Sample Rate:"),
          QT_TRANSLATE_NOOP("FileInfo", "Channel:")})
        captionWidth =
            std::max(captionWidth, fontMetrics().horizontalAdvance(QCoreApplication::translate("FileInfo", caption)));
    captionWidth += 4;
    // The group's frame and inner margin shift its captions; the top block matches them.
    constexpr int kGroupInset = 11;

    top = new QWidget(this);
    QGridLayout* topRows =
        Rows(top,
             {{QT_TRANSLATE_NOOP("FileInfo", "File Name:"), lblSourceName},
              {QT_TRANSLATE_NOOP("FileInfo", "Duration:"), lblFileLength}},
             captionWidth);
    topRows->setContentsMargins(kGroupInset, 0, kGroupInset, 0);

    QGridLayout* video = Rows(grpbx1,
                              {{QT_TRANSLATE_NOOP("FileInfo", "Format:"), edtFormat},
                               {QT_TRANSLATE_NOOP("FileInfo", "Resloution:"), edtResloution},
                               {QT_TRANSLATE_NOOP("FileInfo", "Bit Rate:"), edtBitRate},
                               {QT_TRANSLATE_NOOP("FileInfo", "Frame Rate:"), edtFrameRate},
                               {QT_TRANSLATE_NOOP("FileInfo", "Total Frame:"), edtTotalFrame}},
                              captionWidth);
    video->setContentsMargins(10, 18, 10, 10);
    QGridLayout* audio = Rows(grpbx2,
                              {{QT_TRANSLATE_NOOP("FileInfo", "Format:"), edtAudioForamt},
                               {QT_TRANSLATE_NOOP("FileInfo", "Bit Rate:"), edtAudioBitRate},
                               {QT_TRANSLATE_NOOP("FileInfo", "Sample Rate:"), edtSampleRate},
                               {QT_TRANSLATE_NOOP("FileInfo", "Channel:"), edtChannel}},
                              captionWidth);
    audio->setContentsMargins(10, 18, 10, 10);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn1);

    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(12, 12, 12, 12);
    form->setSpacing(8);
    form->addWidget(top);
    form->addWidget(grpbx1);
    form->addWidget(grpbx2);
    form->addStretch(1);
    form->addLayout(buttons);
}

void TfrmFileInfo::ShowFile(const std::string& path)
{
    Fill(ReadFileInfo(path));
    exec();
}

void TfrmFileInfo::Fill(const TFileInfoFields& fields)
{
    m_Fields = fields;
    ShowFields();
}

void TfrmFileInfo::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    ShowFields(); // the skin may have changed the fonts since Fill
}

void TfrmFileInfo::ShowFields()
{
    // What fits is known only once the layouts have placed the controls; a
    // hidden dialog places them only when asked, from the outside in.
    ensurePolished();
    QWidget* const blocks[] = {this, top, grpbx1, grpbx2};
    for (QWidget* block : blocks)
        block->layout()->activate();
    const TFileInfoFields& fields = m_Fields;
    ShowSourceName();
    // The length comes with an English unit; the number before it stays as it is.
    const std::string& length = fields.FileLength;
    constexpr std::string_view kUnit = " Second";
    lblFileLength->setText(length.ends_with(kUnit)
                               ? tr("%1 Second").arg(Q(length.substr(0, length.size() - kUnit.size())))
                               : Q(length));
    ShowValue(edtFormat, fields.Format);
    ShowValue(edtResloution, fields.Resolution);
    ShowValue(edtBitRate, fields.BitRate);
    ShowValue(edtFrameRate, fields.FrameRate);
    ShowValue(edtTotalFrame, fields.TotalFrame);
    ShowValue(edtAudioForamt, fields.AudioFormat);
    ShowValue(edtAudioBitRate, fields.AudioBitRate);
    ShowValue(edtSampleRate, fields.SampleRate);
    ShowValue(edtChannel, fields.Channel);
}

void TfrmFileInfo::ShowSourceName()
{
    const QString name = Q(m_Fields.SourceName);
    const QString path = Q(m_Fields.Path);
    const QFontMetrics metrics = lblSourceName->fontMetrics();
    const int width = lblSourceName->contentsRect().width();
    // Still too wide for the row: the whole path loses its middle instead, so
    // that the end of the name stays readable.
    const bool fits = metrics.horizontalAdvance(name) <= width;
    lblSourceName->setText(fits ? name : metrics.elidedText(path, Qt::ElideMiddle, width));
    QString tip = fits && name == path ? QString() : path;
    if (!m_Fields.Error.empty())
        tip = path + QLatin1Char('\n') + Q(m_Fields.Error);
    lblSourceName->setToolTip(tip);
}

} // namespace tarnwick
