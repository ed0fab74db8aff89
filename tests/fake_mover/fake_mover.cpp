// A UCI stand-in that plays a legal move at once and reports a score of its choosing, so
// that runner tests get real, quick and reproducible games with known results:
//
//   fake_mover [edge=CP] [name=NAME] [log=FILE] [talk=FILE] [crash=N]
//
// The move is one of the legal moves, picked by a hash of the position. The score, from
// the mover's view, is edge plus the opening's value for White (−800, −400, 0, 400 or 800
// by a hash of the position the game started from) with the sign of the side to move; so
// with resign and draw adjudication the opening and the engines' edges decide the game.
// Every "go" line is appended to the log FILE; the talk FILE gets "PID started" when the
// process starts and "PID line" for every line it receives after. crash=N: the process dies (exit 3,
// no answer) at its N-th "go".
#include "rules/chessboard.h"

#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>

#include <unistd.h>

namespace {

std::uint64_t fnv(const std::string &text)
{
    std::uint64_t h = 1469598103934665603ull;
    for (const unsigned char c : text)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

}  // namespace

int main(int argc, char **argv)
{
    int edge = 0;
    std::string name = "Fake Mover", log, talk;
    int crashAt = 0, searches = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("edge=", 0) == 0)
            edge = std::stoi(a.substr(5));
        else if (a.rfind("name=", 0) == 0)
            name = a.substr(5);
        else if (a.rfind("log=", 0) == 0)
            log = a.substr(4);
        else if (a.rfind("talk=", 0) == 0)
            talk = a.substr(5);
        else if (a.rfind("crash=", 0) == 0)
            crashAt = std::stoi(a.substr(6));
        else {
            std::cerr << "fake_mover: unknown argument " << a << "\n";
            return 2;
        }
    }
    ChessBoard board;
    std::string start = ChessBoard::StartFen.toStdString();
    if (!talk.empty())
        std::ofstream(talk, std::ios::app) << getpid() << " started\n";
    for (std::string line; std::getline(std::cin, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!talk.empty())
            std::ofstream(talk, std::ios::app) << getpid() << ' ' << line << "\n";
        if (line == "uci") {
            std::cout << "id name " << name << "\nid author test\nuciok" << std::endl;
        } else if (line == "isready") {
            std::cout << "readyok" << std::endl;
        } else if (line.rfind("position ", 0) == 0) {
            const std::size_t movesAt = line.find(" moves ");
            const std::string where = line.substr(9, movesAt == std::string::npos ? std::string::npos : movesAt - 9);
            start = where.rfind("fen ", 0) == 0 ? where.substr(4) : ChessBoard::StartFen.toStdString();
            auto b = ChessBoard::fromFen(QString::fromStdString(start));
            board = b ? *b : ChessBoard();
            if (movesAt != std::string::npos) {
                const QStringList moves = QString::fromStdString(line.substr(movesAt + 7)).split(' ', Qt::SkipEmptyParts);
                for (const QString &m : moves)
                    if (const auto mv = board.parseUci(m))
                        board.push(*mv);
            }
        } else if (line.rfind("go", 0) == 0) {
            if (!log.empty())
                std::ofstream(log, std::ios::app) << line << "\n";
            if (++searches == crashAt)
                return 3;
            const auto moves = board.legalMoves();
            if (moves.empty()) {
                std::cout << "bestmove 0000" << std::endl;
                continue;
            }
            const ChessMove m = moves[fnv(board.fen().toStdString()) % moves.size()];
            static const int values[] = {-800, -400, 0, 400, 800};
            const int white = values[fnv(start) % 5];
            const int score = edge + (board.turn() == zel::WHITE ? white : -white);
            std::cout << "info depth 1 score cp " << score << " nodes 1\nbestmove " << board.uci(m).toStdString()
                      << std::endl;
        } else if (line == "quit") {
            return 0;
        }
    }
    return 0;
}
