// The PostgreSQL command: binary values travel as bound bytea parameters ($1, $2 ...) instead of
// escaped literals, and a LIKE on a non-character operand casts that operand to text.
#pragma once

#include "sql/na_command.h"

class CPSQLCommand : public CNACommand {
public:
    explicit CPSQLCommand(CNAConnectionDescription* pclConnexion);
    ~CPSQLCommand() override;

    using CNACommand::_bAddParameterFormated;

    // A value of a column held as the bytes of the server's text of it (a geometric type, a bit
    // string...) is written as that text's literal; a non-NULL binary buffer of a binary memo column
    // outside a condition becomes "$n::bytea " with a bind; every other parameter is the generic
    // literal.
    int _bAddParameterFormated(CNAParameter* pclParametre, eNA_ITEMTYPE eTypeBase, eNA_ITEMTYPE eTypeHote,
                               ePARAMTYPECONV eConv, uint64_t* pnPosition, CNAError* pclErreur) override;
    // CAST( ... AS character varying) around the first operand of a LIKE whose value kind is 44 or 46.
    void _vConvertirFonction(IExpOpExpression* piParent, IExpOpExpression* piNoeud, unsigned nIndice,
                             int bAvant, CTStringConcatAW* pclTexte) override;
};
