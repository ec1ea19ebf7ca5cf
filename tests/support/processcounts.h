#pragma once
// What this process holds, as /proc tells it: for checking that connections come and go
// without leaving threads, descriptors or memory behind.

struct ProcessCounts
{
    int threads = 0;
    int openFiles = 0;
    double residentMiB = 0.0;

    static ProcessCounts now();
};
