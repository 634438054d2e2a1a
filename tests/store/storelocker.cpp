// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

// Another Selvoran in the middle of a write, for the tests: opens the store named on the command
// line, takes its write lock, says "locked" on its standard output, and holds the lock until its
// standard input ends (or it is killed).
#include <cstdio>
#include <iostream>
#include <string>

#include "platform/sql/database.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::cerr << "usage: storelocker STORE\n";
        return 2;
    }
    try {
        platform::sql::Database db(argv[1], platform::sql::Database::Open::ReadWrite);
        platform::sql::Transaction held(db);
        std::cout << "locked" << std::endl;
        std::string line;
        while (std::getline(std::cin, line)) {
        }
    } catch (const platform::sql::Failure &failure) {
        std::cerr << "storelocker: " << failure.what() << '\n';
        return 1;
    }
    return 0;
}
