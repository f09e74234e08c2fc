// quillo: the program without its windows (QuilloProgram.h). Headless runs,
// batches and the provisioning of users run here; a session that shows
// windows continues as quillo-windows beside it.
#include "programs/QuilloProgram.h"

int main(int argc, char** argv)
{
    return quillo::QuilloMain(argc, argv, nullptr);
}
