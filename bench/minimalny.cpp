// The least a C++ console program costs: start, print one line with iostreams, exit.
#include <iostream>

int main()
{
    std::cout << "-----------------------------------------------" << std::endl;
    return 0;
}
