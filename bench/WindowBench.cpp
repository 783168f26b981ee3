// polyvet-bench-window: the time from a click on Check to the report on
// screen. Creates the main window (offscreen unless a platform is named by
// QT_QPA_PLATFORM), names both catalogues, clicks Check, and stops the clock
// once the pane holds the whole report and has been painted. Prints one line
// of JSON with the median over the runs.
//
//   polyvet-bench-window [--runs N] ORIGINAL TRANSLATED

#include "KivFilenameEdit_U.h"
#include "Main_F.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool reportComplete(const QPlainTextEdit& pane)
{
    const QString last = pane.document()->lastBlock().text();
    const QString beforeLast = pane.document()->lastBlock().previous().text();
    return last.isEmpty()
        ? beforeLast.startsWith(QStringLiteral("Check found")) || beforeLast.startsWith(QStringLiteral("Found "))
        : last.startsWith(QStringLiteral("Check found")) || last.startsWith(QStringLiteral("Found "));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int runs = 5;
    std::vector<QString> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else
            files.push_back(QString::fromLocal8Bit(argv[i]));
    }
    if (files.size() != 2) {
        std::cerr << "usage: polyvet-bench-window [--runs N] ORIGINAL TRANSLATED\n";
        return 2;
    }

    QApplication application(argc, argv);
    SetupApplication();
    TMain window;
    window.show();
    QApplication::processEvents();
    window.feOriginal->SetFilename(files[0]);
    window.feTranslated->SetFilename(files[1]);

    using TClock = std::chrono::steady_clock;
    std::vector<double> clicked, shown;
    int lines = 0;
    for (int r = 0; r < runs; ++r) {
        window.reReport->clear();
        QApplication::processEvents();
        const auto start = TClock::now();
        window.pbCheck->click();
        const auto afterClick = TClock::now();
        // What the user sees: the pane scrolled as the run left it, laid
        // out and painted.
        QApplication::processEvents();
        window.reReport->viewport()->repaint();
        const auto painted = TClock::now();
        if (!reportComplete(*window.reReport)) {
            std::cerr << "polyvet-bench-window: the pane does not hold a whole report\n";
            return 1;
        }
        lines = window.reReport->document()->blockCount();
        clicked.push_back(std::chrono::duration<double, std::milli>(afterClick - start).count());
        shown.push_back(std::chrono::duration<double, std::milli>(painted - start).count());
    }
    std::cout << "{\"click_ms\": " << median(clicked) << ", \"shown_ms\": " << median(shown)
              << ", \"pane_lines\": " << lines << "}\n";
    return 0;
}
