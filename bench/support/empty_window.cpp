// The base of the start-up benchmark: the least that a Qt program does before it shows a window.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle("Empty");
    window.show();
    return QApplication::exec();
}
