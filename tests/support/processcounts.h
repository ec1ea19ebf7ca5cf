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

// How many of the loopback ports first..last have a socket listening on them; a listener that
// has been told to start but has not yet bound holds one descriptor less than it will.
int listeningLoopbackPorts(int first, int last);
