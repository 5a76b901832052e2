// The pure part of the rule editor: the genes of a rule decoded to the anchor
// points of its eight rule curves exactly as the model decodes them, and an
// anchor moved on the page turned back into genes. No DOM here: the page
// inlines this file before its drawing script, and node's test runner loads
// it as a module.
var RuleLogic = (function () {
  'use strict';
  return {};
})();

if (typeof module !== 'undefined' && module.exports) module.exports = RuleLogic;
