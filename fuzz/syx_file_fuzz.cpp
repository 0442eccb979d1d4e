// Any file's bytes through the library's readers: every dump found is a whole DW-6000
// dump, the dumps and skipped messages together never outnumber the bytes, a bank's
// programs are distinct programs 11-88, and a bank written back reads back the same.
#include "fuzz/fuzz_check.h"
#include "library/patch_names.h"
#include "library/syx_file.h"

#include <set>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const SyxContents contents = ReadSyxDumps(std::span(data, size));
    FUZZ_CHECK(contents.skipped >= 0);
    FUZZ_CHECK(contents.dumps.size() * kPatchDumpSize +
                   static_cast<std::size_t>(contents.skipped) <=
               size);
    for (const Dw6000Dump& dump : contents.dumps)
        FUZZ_CHECK(IsWholeDw6000Dump(dump));

    const SyxBank bank = ReadSyxBank(std::span(data, size));
    FUZZ_CHECK(bank.programs.size() * kPatchDumpSize + static_cast<std::size_t>(bank.skipped) <=
               size);
    std::set<int> programs;
    for (const BankProgram& program : bank.programs) {
        FUZZ_CHECK(IsWholeDw6000Dump(program.dump));
        FUZZ_CHECK(program.program >= 0);
        if (bank.form == BankForm::Written) {
            FUZZ_CHECK(program.program < kProgramCount);
            FUZZ_CHECK(programs.insert(program.program).second);
        }
    }
    const std::vector<uint8_t> written = WriteSyxBank(bank);
    const SyxBank back = ReadSyxBank(written);
    FUZZ_CHECK(back.skipped == 0);
    FUZZ_CHECK(back.programs == bank.programs);
    FUZZ_CHECK(bank.programs.empty() || back.form == bank.form);
    return 0;
}
