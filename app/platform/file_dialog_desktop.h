#pragma once

#include "file_dialog.h"
#include "file_dialog_model.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QRect>
#include <QSize>

#include <optional>

class QWindow;

namespace pelko::platform {

// Whether the desktop session offers its own file chooser: the platform theme Qt loaded for it
// (the GTK one where a GTK-based desktop is named in XDG_CURRENT_DESKTOP, the portal one where
// asked for) has a native file dialog.
bool desktopFileDialogAvailable();

// The desktop's chooser cannot be made as small as the window it was asked over; it is closed
// again.
class ChooserDoesNotFit : public FileDialogError
{
public:
    using FileDialogError::FileDialogError;
};

// What the desktop's chooser answered.
struct DesktopChoice
{
    QByteArray path; // the chosen file, as the file system names it
    // Saving: something is at that path that the chooser did not ask about (a link to nowhere, or
    // the name the filter's extension made); it must be asked about before it is replaced.
    bool unasked = false;
};

// Shows the desktop's chooser over `parent` and waits for the user; nullopt when the chooser was
// left without a file. While it is open the application's windows take no input, and its window,
// whenever the X server shows it reaching out of `parent`, is made smaller and placed over it;
// ChooserDoesNotFit is thrown when the chooser's smallest size is too large (where the X server
// cannot tell, it stays as it came). FileDialogError when it cannot be created or shown.
QCoro::Task<std::optional<DesktopChoice>> runDesktopFileDialog(QWindow *parent, FileDialogModel::Options options);

// While alive, no pointer, touch, wheel or key event reaches any window of the application: the
// desktop's chooser is another toolkit's window, which Qt does not count as a modal window of its
// own, so without this the pages beneath it kept taking taps. The idle lock is held meanwhile.
class ApplicationInputBlock : public QObject
{
public:
    ApplicationInputBlock();
    ~ApplicationInputBlock() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// Where a window of that size and smallest size goes to lie whole inside `room`: as large as it is,
// but no larger than the room, centred on it; nullopt when even its smallest size is too large.
std::optional<QRect> fitInside(QSize size, QSize minimum, const QRect &room);

} // namespace pelko::platform
