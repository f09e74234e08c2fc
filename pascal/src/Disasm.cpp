// Engine::Disassemble: the compiled program as a listing, one instruction a
// line with its name from the instruction table (Bytecode.h).

#include "pascal/src/EngineImpl.h"

#include <sstream>

namespace pascal {

static const char* const kOpNames[] = {
#define PASCAL_OP_NAME(n, doc) #n,
    PASCAL_OPCODES(PASCAL_OP_NAME)
#undef PASCAL_OP_NAME
};

std::string Engine::Disassemble() const
{
    const Impl& d = *impl_;
    std::ostringstream out;
    if (!d.prog)
        return {};
    for (const auto& f : d.prog->funcs) {
        out << "routine " << f->index << " " << f->name << " frame " << f->frameSize << "\n";
        for (size_t pc = 0; pc < f->code.size(); ++pc) {
            const Ins& i = f->code[pc];
            out << "  " << pc << "\t" << kOpNames[i.op] << "\t" << i.a << " " << i.b << " " << i.c << "\n";
        }
    }
    return out.str();
}

} // namespace pascal
