// SPDX-License-Identifier: MIT
#include "own_sounds.h"

#include "button_sound.h"
#include "clip_catalogue.h"
#include "desktop_keys.h"
#include "gui_thread.h"
#include "main_window.h"
#include "player.h"
#include "program.h"
#include "window_description.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

namespace app {

namespace {

QString fileName(const std::filesystem::path& path)
{
    return QString::fromStdString(playback::utf8Path(path.filename()));
}

// Text for a label or tooltip that shows whatever a file's name holds: a name such as "<b>x</b>.wav" would otherwise
// be taken for markup.
QString literally(const QString& text)
{
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpacePre) : text;
}

// The usual refusal: a message box over the window naming what was refused and why; nothing changes.
void refuseOwnSound(MainWindow& window, const QString& name, playback::SoundFileProblem problem)
{
    auto* box =
        new QMessageBox(QMessageBox::Warning, QString::fromUtf8(kOwnSoundRefusalTitle),
                        QString::fromStdString(ownSoundRefusal(name.toStdString(), problem)), QMessageBox::Ok, &window);
    box->setObjectName(QStringLiteral("音效提示"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

QPushButton* soundButton(MainWindow& window, int button)
{
    return window.control<QPushButton>(QStringLiteral("按钮%1").arg(button));
}

// The one local file link a drag carries, or nothing. Its path may still be empty or relative ("file:", "file:a"):
// such a drop is refused when it lands.
std::optional<QUrl> droppedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().front().isLocalFile())
        return std::nullopt;
    return data->urls().front();
}

// Lets a sound button take one dropped file.
class DropTarget : public QObject {
public:
    DropTarget(MainWindow& window, Program& program, int button, QObject* parent)
        : QObject(parent), m_window(window), m_program(program), m_button(button)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (droppedFile(drag->mimeData()))
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            if (const auto url = droppedFile(drop->mimeData())) {
                drop->acceptProposedAction();
                const std::filesystem::path file = playback::pathFromUtf8(url->toLocalFile().toStdString());
                if (file.is_absolute())
                    applyOwnSound(m_window, m_program, m_button, file);
                else
                    refuseOwnSound(m_window, url->toDisplayString(), playback::SoundFileProblem::Missing);
            }
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    MainWindow& m_window;
    Program& m_program;
    const int m_button;
};

// A sound button's file is asked for (to play it or to check it) and its answer awaited. Each wait is numbered in a
// property of the button; only the answer to the latest wait is shown.
constexpr const char* kAwaitedAnswer = "awaitedAnswer";

int awaitAnswer(QPushButton& control)
{
    const int wait = control.property(kAwaitedAnswer).toInt() + 1;
    control.setProperty(kAwaitedAnswer, wait);
    return wait;
}

// Whether wait is the latest; it is then over, and no later "does not answer" replaces what its answer shows.
bool answered(QPushButton& control, int wait)
{
    if (control.property(kAwaitedAnswer).toInt() != wait)
        return false;
    control.setProperty(kAwaitedAnswer, wait + 1);
    return true;
}

// The sound's lines, then the key a desktop gave the button's shortcut.
void showSoundTooltip(QPushButton& control, const Program& program, int button,
                      const std::optional<std::filesystem::path>& own, playback::SoundFileProblem problem)
{
    QStringList lines{soundButtonTooltip(own, problem), desktopKeyText(program, shortcutIdOfButton(program, button))};
    lines.removeAll(QString());
    control.setToolTip(lines.join(QLatin1Char('\n')));
}

// The tooltip says that the file's disk does not answer once the file has kept the latest wait that long.
void sayWhenSilent(QPushButton& control, Program& program, int button, int wait)
{
    QTimer::singleShot(playback::Player::kFilePatience, &control, [&control, &program, button, wait] {
        if (control.property(kAwaitedAnswer).toInt() == wait && program.buttonSounds)
            showSoundTooltip(control, program, button, program.buttonSounds->ownSound(button),
                             playback::SoundFileProblem::NotAnswering);
    });
}

} // namespace

QString soundButtonTooltip(const std::optional<std::filesystem::path>& ownSound, playback::SoundFileProblem problem)
{
    return literally(QString::fromStdString(ownSoundTooltip(ownSound, problem)));
}

QString soundFileFilter()
{
    return QStringLiteral("音频文件 (*.wav *.flac *.ogg *.oga *.opus *.mp3 *.WAV *.FLAC *.OGG *.OGA *.OPUS *.MP3);;"
                          "所有文件 (*)");
}

void chooseOwnSound(MainWindow& window, Program& program, int button)
{
    auto* dialog = new QFileDialog(&window, QStringLiteral("更换音效"));
    dialog->setObjectName(QStringLiteral("音效文件对话框"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(soundFileFilter());
    if (program.buttonSounds) {
        if (const auto own = program.buttonSounds->ownSound(button))
            dialog->setDirectory(QString::fromStdString(playback::utf8Path(own->parent_path())));
    }
    QObject::connect(dialog, &QFileDialog::fileSelected, &window, [&window, &program, button](const QString& file) {
        applyOwnSound(window, program, button, playback::pathFromUtf8(file.toStdString()));
    });
    dialog->open();
}

void applyOwnSound(MainWindow& window, Program& program, int button, const std::filesystem::path& file)
{
    if (!program.buttonSounds)
        return;
    // Only a full path names a file: a relative one would be taken against whatever folder the program runs in.
    const playback::SoundFileProblem problem =
        file.is_absolute() ? program.buttonSounds->choose(button, file) : playback::SoundFileProblem::Missing;
    if (problem != playback::SoundFileProblem::None) {
        refuseOwnSound(window, fileName(file), problem);
        return;
    }
    refreshSoundButton(window, program, button, true);
}

void restoreOwnSound(MainWindow& window, Program& program, int button)
{
    if (!program.buttonSounds)
        return;
    program.buttonSounds->restore(button);
    refreshSoundButton(window, program, button, std::nullopt);
}

void refreshSoundButton(MainWindow& window, Program& program, int button, std::optional<bool> played)
{
    QPushButton* control = soundButton(window, button);
    if (!control)
        return;
    const auto own = program.buttonSounds ? program.buttonSounds->ownSound(button) : std::nullopt;
    const int wait = awaitAnswer(*control);
    if (!own || played == true) {
        answered(*control, wait);
        showSoundTooltip(*control, program, button, own, playback::SoundFileProblem::None);
        return;
    }
    // Checked aside: a file on a disk that hangs must not hold up the window.
    const QPointer<QPushButton> guarded(control);
    playback::checkSoundFileAside(*own, [guarded, &program, button, own, wait](playback::SoundFileProblem problem) {
        postToGuiThread([guarded, &program, button, own, wait, problem] {
            if (guarded && answered(*guarded, wait))
                showSoundTooltip(*guarded, program, button, own, problem);
        });
    });
    sayWhenSilent(*control, program, button, wait);
}

void awaitOwnSound(MainWindow& window, Program& program, int button)
{
    if (QPushButton* control = soundButton(window, button))
        sayWhenSilent(*control, program, button, awaitAnswer(*control));
}

QString ownSoundFile(const Program& program, int button)
{
    const auto own = program.buttonSounds ? program.buttonSounds->ownSound(button) : std::nullopt;
    return own ? QString::fromStdString(playback::utf8Path(*own)) : QString();
}

void setUpOwnSounds(MainWindow& window, Program& program)
{
    if (!program.buttonSounds)
        return;
    program.buttonSounds->load(assets::kClipCount);
    for (const ControlDescription& d : windowDescription()) {
        if (d.clipId == 0)
            continue;
        QPushButton* control = soundButton(window, d.clipId);
        control->setAcceptDrops(true);
        control->installEventFilter(new DropTarget(window, program, d.clipId, control));
        refreshSoundButton(window, program, d.clipId);
    }
}

} // namespace app
