#pragma once

#include "catalogue/ProfileList.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <string>

class QLineEdit;
class QToolButton;
class QWidget;

namespace tarnwick {

class TFormatListBox;

// The output profile picker: a read-only field, an arrow button and a
// two-level pop-up list of categories and profiles. On the main window the
// list opens upwards and a choice is stored in the settings file at once; in
// the settings dialog it opens downwards and a choice only goes to the dialog.
// Typing while the list is open filters the profiles of all categories.
class TFormatPicker : public QObject {
    Q_OBJECT

public:
    enum class TMode { MainWindow, Dialog };

    // Makes edt1 and imgbtn1 as children of host, at the given geometry of edt1 (imgbtn1 right of it),
    // and lst1 as a child of host's window, above its other controls while open. The picker is a child of host.
    TFormatPicker(TMode mode, QWidget* host, const QRect& edt1Geometry, std::function<std::string()> settingsFile);
    ~TFormatPicker() override;

    QLineEdit* Edit() const { return edt1; }
    QToolButton* Button() const { return imgbtn1; }
    QWidget* List() const;

    void FillProfileList();    // rebuild from the settings file (names, states, selection, edt1 text)
    void SaveCategoryStates(); // write "lstformat" from this list's rows
    // Dialog mode: the name the list selects when it opens (the dialog's current profile).
    void SetCurrentName(const std::string& name);
    void SetEnabled(bool enabled);

    // Opening as imgbtn1's click does, closing without a choice.
    void Open();
    void Close();
    bool IsOpen() const;

    // What the list shows, for tests and the window's own checks.
    const TProfileList& Model() const { return m_List; }
    int CurrentRow() const; // -1: none
    const QString& FilterText() const { return m_Filter; }

signals:
    // A profile row was chosen (both modes; main window mode has already stored it).
    void ProfileChosen(int code, const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void edt1Click();
    void edt1DblClick();
    void imgbtn1Click();
    void lst1Click();
    void lst1MouseDown(int row, int x);
    void lst1DblClick(int row);
    bool lst1Key(int key, Qt::KeyboardModifiers modifiers, const QString& text);
    bool edt1Key(int key, Qt::KeyboardModifiers modifiers, const QString& text);
    void ApplicationEvents1Message(QObject* receiver, QEvent* event);
    void ApplicationEvents1Deactivate();

    // Shows the list with the row of the given name selected.
    void ShowList(const std::string& name, bool movePointer);
    void Choose(int code);
    void ToggleCategory(int shownRow, int wanted); // wanted: -1 toggle, 0 expand, 1 collapse
    void SetFilter(const QString& filter);
    // Puts the model's rows or the filter's matches into the list box.
    void ShowRows(int currentRow);
    void PlaceList();
    bool OwnsWidget(const QWidget* widget) const;
    std::string StoredName() const;

    TMode m_Mode;
    std::function<std::string()> m_SettingsFile;
    TProfileList m_List;
    std::string m_CurrentName; // dialog mode
    QString m_Filter;

    QLineEdit* edt1 = nullptr;
    QToolButton* imgbtn1 = nullptr;
    QPointer<TFormatListBox> lst1;
    // The same list as a widget: events reach the filter while the list is
    // being destroyed, when it is no longer a list box.
    QPointer<QWidget> m_ListWidget;
};

} // namespace tarnwick
