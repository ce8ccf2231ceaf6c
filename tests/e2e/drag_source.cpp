// SPDX-License-Identifier: MIT
// A file manager's part in a drag, for the tests: a small window at the given place that, when pressed, drags the
// link given on its command line, byte for byte as a text/uri-list, and prints what the drop target answered. It ends
// a few seconds after the drop.
//
//   ql_drag_source X Y LINK
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

class DragSource : public QWidget {
public:
    explicit DragSource(QByteArray link) : m_link(std::move(link)) {}

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        auto* data = new QMimeData;
        data->setData(QStringLiteral("text/uri-list"), m_link + "\r\n");
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropAction done = drag->exec(Qt::CopyAction);
        std::printf("%s\n", done == Qt::CopyAction ? "dropped" : "refused");
        std::fflush(stdout);
        // The target asks for the data after the drop: this program must answer until then.
        QTimer::singleShot(3000, qApp, &QApplication::quit);
    }

private:
    const QByteArray m_link;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: ql_drag_source X Y LINK\n");
        return 2;
    }
    DragSource source{QByteArray(argv[3])};
    source.setWindowTitle(QStringLiteral("ql-drag-source"));
    source.setGeometry(std::atoi(argv[1]), std::atoi(argv[2]), 60, 60);
    source.show();
    std::printf("ready\n");
    std::fflush(stdout);
    return application.exec();
}
