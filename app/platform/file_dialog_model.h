#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace pelko::platform {

// The application's own file dialog, for opening or saving one file: what it shows (a folder's
// folders and files, the name filters, the name typed) and what its controls do. The view
// (FileDialogPanel.qml) only draws it; finished() tells that the user chose a file or left.
class FileDialogModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool saving READ saving CONSTANT)
    Q_PROPERTY(QString acceptText READ acceptText CONSTANT)
    Q_PROPERTY(QString folder READ folder NOTIFY folderChanged)
    Q_PROPERTY(bool canGoUp READ canGoUp NOTIFY folderChanged)
    Q_PROPERTY(QVariantList entries READ entries NOTIFY folderChanged)
    Q_PROPERTY(QStringList filterLabels READ filterLabels CONSTANT)
    Q_PROPERTY(int filterIndex READ filterIndex WRITE setFilterIndex NOTIFY folderChanged)
    Q_PROPERTY(QString fileName READ fileName WRITE setFileName NOTIFY fileNameChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)

public:
    struct Options
    {
        bool save = false;
        QString title;
        QString folder;          // where the dialog starts
        QString fileName;        // the name offered (saving)
        QStringList nameFilters; // "JSON (*.json)"; none lists every file
    };

    explicit FileDialogModel(Options options, QObject *parent = nullptr);

    QString title() const { return m_options.title; }
    bool saving() const { return m_options.save; }
    QString acceptText() const;
    QString folder() const { return m_folder; }
    bool canGoUp() const;
    QVariantList entries() const { return m_entries; }
    QStringList filterLabels() const;
    int filterIndex() const { return m_filterIndex; }
    void setFilterIndex(int index);
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &name);
    QString message() const { return m_message; }

    // A folder opens; a file's name goes to the name field.
    Q_INVOKABLE void choose(int index);
    Q_INVOKABLE void goUp();
    // The dialog's own button (and Enter in the name field): a folder typed opens, a file that
    // can be used ends the dialog with its path, anything else says what is wrong and stays.
    Q_INVOKABLE void accept();
    // Nothing chosen; ignored once the dialog has ended.
    Q_INVOKABLE void cancel();

    bool isFinished() const { return m_finished; }
    // The chosen file's absolute path; none when the dialog was left without one.
    std::optional<QString> result() const { return m_result; }

    // Documents when that folder exists, else the home folder.
    static QString startFolder();

signals:
    void folderChanged();
    void fileNameChanged();
    void messageChanged();
    void finished();

private:
    void setFolder(const QString &folder);
    void setMessage(const QString &message);
    void finish(std::optional<QString> path);
    QStringList patterns() const;

    Options m_options;
    QString m_folder;
    QVariantList m_entries;
    int m_filterIndex = 0;
    QString m_fileName;
    QString m_message;
    QString m_replaceConfirmed; // the existing file a second press replaces
    bool m_finished = false;
    std::optional<QString> m_result;
};

} // namespace pelko::platform
