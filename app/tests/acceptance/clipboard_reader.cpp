// Prints the X clipboard's text, as any other X client of the display sees it. With "primary":
// the primary selection's (the text selected in a field). With "release-primary": takes the
// primary selection and ends, which leaves it without an owner.
#include <QClipboard>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    const char *mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "release-primary") == 0) {
        QGuiApplication::clipboard()->setText(QStringLiteral("-"), QClipboard::Selection);
        QGuiApplication::processEvents();
        return QGuiApplication::clipboard()->ownsSelection() ? 0 : 1;
    }
    const auto which = std::strcmp(mode, "primary") == 0 ? QClipboard::Selection : QClipboard::Clipboard;
    std::fputs(QGuiApplication::clipboard()->text(which).toUtf8().constData(), stdout);
    return 0;
}
