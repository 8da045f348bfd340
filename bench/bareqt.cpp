// The floor every Qt Widgets program starts from: a bare window, for bench/startup_x.sh.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare Qt"));
    window.resize(800, 600);
    window.show();
    return app.exec();
}
