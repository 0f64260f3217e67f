// A program for the launcher's tests: it takes a while, then leaves "ended" in its working folder.
#include <chrono>
#include <fstream>
#include <thread>

int main()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::ofstream("ended.txt", std::ios::binary) << "ended\n";
    return 0;
}
