/*
 * Registers one variable of each kind the filer handles, from a double to a string list, under its
 * list named Plot; the seed writer and the filer target both go through AddTo, so written and read
 * names match.
 */
#pragma once
// The variables the filer target reads and its seed writes.
#include <string>
#include <vector>

#include "core/settings/VariablesFiler.h"

namespace kelvix::fuzz {

struct TFilerVariables {
    double Width = 3.5;
    std::int32_t Count = 4;
    bool Visible = true;
    std::string Title = "Film";
    std::vector<std::string> Recent{"a.ktd", "b.ktd"};

    void AddTo(TVariablesFiler& filer)
    {
        TVariableList& list = filer.GetVariableList("Plot");
        list.AddVariable(Width, "Width", 0, 0, 100);
        list.AddVariable(Count, "Count", 0, 0, 10);
        list.AddVariable(Visible, "Visible");
        list.AddVariable(Title, "Title");
        list.AddStringList(Recent, 8, "Recent");
    }
};

}  // namespace kelvix::fuzz
