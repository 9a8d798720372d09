// run-script FILE: runs a script without a context. Each Print is a line of the standard output and each Input a line
// of the standard input. Messages go to the standard error; the status is 1 if the script failed, 2 if it is
// unreadable.
#include "platform/basic/script_engine.h"

#include <QFile>

#include <iostream>

namespace {

void report(const char* severity, const ScriptLocation& location, qint64 number, const QVariantMap& details)
{
    std::cerr << location.Line << ':' << location.Column << ": " << severity << ' ' << number;
    for (const auto& [key, value] : details.asKeyValueRange())
        std::cerr << " [" << key.toStdString() << ": " << value.toString().toStdString() << ']';
    std::cerr << '\n';
}

void connectToTerminal(ScriptEngine& engine)
{
    engine.Print.connect([](const QString& text) { std::cout << text.toStdString() << '\n'; });
    engine.Input.connect([](const QString& prompt) {
        std::cerr << prompt.toStdString();
        std::string line;
        std::getline(std::cin, line);
        return QString::fromStdString(line);
    });
    engine.CompilerError.connect([](const ScriptLocation& location, qint64 number, const QVariantMap& details) {
        report("error", location, number, details);
        return false;
    });
    engine.CompilerWarning.connect([](const ScriptLocation& location, qint64 number, const QVariantMap& details) {
        report("warning", location, number, details);
    });
    engine.RuntimeError.connect([](const RuntimeException& exception, int line) {
        std::cerr << "line " << line << ": " << exception.className().toStdString() << ": "
                  << exception.Message.toStdString() << '\n';
    });
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "Usage: run-script FILE\n";
        return 2;
    }
    QFile file(QFile::decodeName(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::cerr << argv[1] << ": " << file.errorString().toStdString() << '\n';
        return 2;
    }
    ScriptEngine engine;
    engine.Source = QString::fromUtf8(file.readAll());
    connectToTerminal(engine);
    return engine.Run() ? 0 : 1;
}
